// The Windows typer against a real target: Wine's notepad, its text read back
// through WM_GETTEXT. Characters (ASCII, kana, a surrogate pair), CR LF as one
// Enter, named keys, strokes with Shift, Ctrl and Alt, a Shift the user holds,
// and the end of the session mid-send with nothing left down.
#include "platform/win32/win32_key_sender.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/send_driver.h"
#include "platform/win32/win32_clock.h"
#include "wine_notepad.h"

namespace brellix {
namespace {

std::vector<KeyStroke> Text(std::u32string_view text, std::uint8_t modifiers = kNoModifier) {
  std::vector<KeyStroke> strokes;
  for (char32_t c : text) strokes.push_back(KeyStroke::Char(c, modifiers));
  return strokes;
}

std::vector<KeyStroke> Join(std::vector<std::vector<KeyStroke>> parts) {
  std::vector<KeyStroke> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bool Down(int virtualKey) { return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000U) != 0; }

class Win32TyperTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(notepad.Ready()) << "notepad did not come up with the focus"; }

  Win32Clock clock;
  Win32Pause pause;
  testing::Notepad notepad;
};

struct TypingCase {
  const char* name;
  std::vector<KeyStroke> strokes;
  std::wstring expected;
};

// Each row is typed into an empty notepad and read back at once: the send
// returns once the application has the keys.
TEST_F(Win32TyperTest, EachTextArrivesExactlyWhenTheSendReturns) {
  const std::vector<TypingCase> cases = {
      {"ascii", Text(U"sos Hello, 1+1=2!"), L"sos Hello, 1+1=2!"},
      {"kana", Text(U"あいうｱｲｳ、ー"), L"あいうｱｲｳ、ー"},
      {"surrogate pair", Text(U"a\U0001F600b"), L"a\xD83D\xDE00" L"b"},
      {"CR LF is one line break", Text(U"a\r\nb\nc"), L"a\r\nb\r\nc"},
      {"named keys", Join({Text(U"abd"), {KeyStroke::Named(NamedKey::Left)}, Text(U"c"),
                           {KeyStroke::Named(NamedKey::End), KeyStroke::Named(NamedKey::Backspace)},
                           Text(U"e"), {KeyStroke::Named(NamedKey::Home)}, Text(U"^")}),
       L"^abce"},
      {"shift strokes", Join({Text(U"a"), Text(U"bc", kShiftBit), Text(U"1", kShiftBit)}), L"aBC!"},
      {"ctrl stroke selects all", Join({Text(U"xyz"), Text(U"a", kCtrlBit), Text(U"q")}), L"q"},
  };
  Win32KeySender sender(clock, pause, [] { return false; });
  for (const TypingCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Emptied first: everything selected, then deleted.
    ASSERT_TRUE(sender.Send({KeyStroke::Char(U'a', kCtrlBit), KeyStroke::Named(NamedKey::Delete)}).ok);
    ASSERT_EQ(notepad.Text(), L"");
    const SendResult result = sender.Send(row.strokes);
    EXPECT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(notepad.Text(), row.expected);
    EXPECT_FALSE(Down(VK_SHIFT) || Down(VK_CONTROL) || Down(VK_MENU));
  }
}

TEST_F(Win32TyperTest, AnAltStrokeOpensTheMenuAndEscapeClosesIt) {
  Win32KeySender sender(clock, pause, [] { return false; });
  ASSERT_TRUE(sender.Send(Text(U"f", kAltBit)).ok);
  EXPECT_TRUE(notepad.InMenu());
  ASSERT_TRUE(sender.Send({KeyStroke::Named(NamedKey::Escape), KeyStroke::Named(NamedKey::Escape)}).ok);
  EXPECT_FALSE(notepad.InMenu());
  ASSERT_TRUE(sender.Send(Text(U"ok")).ok);
  EXPECT_EQ(notepad.Text(), L"ok");
  EXPECT_FALSE(Down(VK_MENU));
}

TEST_F(Win32TyperTest, AShiftTheUserHoldsStopsTheSendAfterTheWaitWithTheReason) {
  Win32KeySender sender(clock, pause, [] { return false; });
  // The user's hand: Shift down as the desktop sees it.
  INPUT shift{};
  shift.type = INPUT_KEYBOARD;
  shift.ki.wVk = VK_SHIFT;
  ASSERT_EQ(SendInput(1, &shift, sizeof shift), 1U);
  const std::uint32_t start = clock.TickCount();
  const SendResult held = sender.Send(Text(U"ab"));
  const std::uint32_t waited = clock.TickCount() - start;
  shift.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &shift, sizeof shift);
  EXPECT_FALSE(held.ok);
  EXPECT_EQ(held.reason, HeldModifierReason(KeyStroke::Char(U'a')));
  EXPECT_GE(waited, static_cast<std::uint32_t>(kHeldModifierWait.count()));
  EXPECT_EQ(notepad.Text(), L"");
  // Let go, the next send types.
  EXPECT_TRUE(sender.Send(Text(U"ab")).ok);
  EXPECT_EQ(notepad.Text(), L"ab");
}

TEST_F(Win32TyperTest, TheEndOfTheSessionMidSendStopsAtAKeyBoundaryWithNothingLeftDown) {
  int boundaries = 0;
  // The end is requested before the fifth key, as the end of the Windows session would.
  Win32KeySender sender(clock, pause, [&] { return ++boundaries > 4; });
  const SendResult result = sender.Send(Text(U"abcdef", kShiftBit));
  EXPECT_TRUE(result.ok) << result.reason;  // what was typed stays; the send counts as done
  const std::wstring typed = notepad.Text();
  EXPECT_FALSE(typed.empty());
  EXPECT_LT(typed.size(), 6U);
  EXPECT_EQ(typed, std::wstring(L"ABCDEF").substr(0, typed.size()));
  EXPECT_FALSE(Down(VK_SHIFT) || Down(VK_CONTROL) || Down(VK_MENU));
}

}  // namespace
}  // namespace brellix
