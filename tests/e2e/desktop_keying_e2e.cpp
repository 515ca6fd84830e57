// The real program on a desktop set up as its users have theirs: StickyKeys on,
// a left-handed button map, Caps Lock on, custom codes for kana keyed fast, the
// keyboard used alongside, and the program ended by SIGTERM in the middle of a
// long send.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "platform/passing_messages.h"
#include "program_fixture.h"
#include "store/custom_codes.h"
#include "xkb_control.h"

namespace {

using brellix::CustomCodeTable;
using brellix::e2e::ChildProcess;
using brellix::Settings;
using brellix::e2e::kLockBit;
using brellix::e2e::kShiftBit;
using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;
using brellix::e2e::WriteFileBytes;
using brellix::e2e::XkbControl;
namespace fs = std::filesystem;

const std::string kTonText(brellix::e2e::kTon);
// The code of "あ" among the custom codes of these tests; no built-in code has it.
const std::string kKanaCode = kTonText + kTonText + "--";

void WriteCustomCodes(const fs::path& folder, const CustomCodeTable& table) {
  const brellix::EncodedCustomCodes encoded = brellix::CustomCodeFileBytes(table);
  ASSERT_TRUE(encoded.refusal.empty()) << encoded.refusal;
  WriteFileBytes(folder / "custom.dat", encoded.bytes);
}

// A code written with "." for the ton, as the tables here are easier to read so.
std::string Code(const std::string& dots) {
  std::string code;
  for (char c : dots) code += c == '.' ? kTonText : std::string(1, c);
  return code;
}

class StickyKeysTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    xkb_ = std::make_unique<XkbControl>(desktop_.DisplayName());
  }
  std::unique_ptr<XkbControl> xkb_;
};

// Every Morse tap on Shift or Ctrl latches, locks or unlocks the modifier under
// StickyKeys; none of it reaches the text, and the taps leave nothing latched.
TEST_F(StickyKeysTest, HelloAndAShiftOnceControlCodeTypeHelloW) {
  StartKeying();
  xkb_->SetStickyKeys(true);
  ASSERT_TRUE(xkb_->StickyKeysOn());
  for (const char* letter : {"....", ".", ".-..", ".-..", "---"}) Key(Source::ShiftLeft, Code(letter));
  Key(Source::CtrlLeft, Code("..."));  // Shift for the next character
  Key(Source::ShiftLeft, Code(".--"));
  EXPECT_TRUE(desktop_.WaitForReceived("helloW")) << desktop_.Received() << KeyingReport();
  EXPECT_EQ(xkb_->Latched(), 0U);
  EXPECT_EQ(xkb_->Locked(), 0U);
  EXPECT_TRUE(xkb_->StickyKeysOn());
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

// Two quick taps lock Shift under StickyKeys: the letter is typed in lower case
// and the lock is left as the taps set it, as the user's own lock would be.
TEST_F(StickyKeysTest, ShiftLockedByTwoTapsTypesLowerCaseAndStaysLocked) {
  StartKeying();
  xkb_->SetStickyKeys(true);
  Key(Source::ShiftLeft, Code(".."));
  EXPECT_TRUE(desktop_.WaitForReceived("i")) << desktop_.Received() << KeyingReport();
  EXPECT_EQ(xkb_->Locked(), kShiftBit);
  EXPECT_EQ(xkb_->Latched(), 0U);
  xkb_->Lock(kShiftBit, 0);
}

class LeftHandedTest : public ProgramTest {
 protected:
  // The left button keys characters, Ctrl control codes.
  Settings InitialSettings() const override { return Settings{1, 2, 0, 150, 400, 5}; }
};

TEST_F(LeftHandedTest, KeysOnThePhysicalLeftButton) {
  XkbControl xkb(desktop_.DisplayName());
  xkb.SetPointerMapping({3, 2, 1});
  StartKeying();
  Key(Source::LeftButton, Code(".-"));
  EXPECT_TRUE(desktop_.WaitForReceived("a")) << desktop_.Received() << KeyingReport();
}

// 40 WPM: a ton of 30 ms, a too of 90, 30 between signs, 90 between codes, each
// length ±12 %; the program keys with TooLength 60, CharGap 60 and Wait 5.
class FortyWpmKanaTest : public ProgramTest {
 protected:
  Settings InitialSettings() const override { return Settings{0, 2, 1, 60, 60, 5}; }
  void PrepareFolder(const fs::path& folder) override {
    WriteCustomCodes(folder, CustomCodeTable{{kKanaCode}, {"あ"}});
  }
  // For a failure message: where the focus went, a message window, a key left
  // down, and a picture of the screen, whose main window shows the code the
  // program holds.
  std::string StateAfterKeying(const std::string& focusedBefore) {
    std::string state;
    const std::string focused = X("xdotool getwindowfocus");
    if (focused != focusedBefore) state += "\nthe focus moved from window " + focusedBefore + " to " + focused;
    const std::string message = ProgramWindow("ｴﾗｰ");
    if (!message.empty() && Viewable(message)) state += "\na message window of the program is shown";
    if (desktop_.AnyKeyDown()) state += "\na key is still down";
    const fs::path picture =
        fs::temp_directory_path() / ("brellix-forty-wpm-" + std::to_string(program_.Pid()) + ".png");
    if (desktop_.Run({"import", "-window", "root", picture.string()}) == 0) {
      state += "\nthe screen: " + picture.string();
    }
    return state;
  }
};

TEST_F(FortyWpmKanaTest, KanaBetweenLettersTypesEveryCharacter) {
  const std::map<char, std::string> letters = {{'e', "."}, {'t', "-"}, {'i', ".."}, {'a', ".-"},
                                               {'n', "-."}, {'m', "--"}, {'s', "..."}};
  const std::string order = "etiansmetiansme";
  std::string played = " ";
  std::string expected;
  for (char letter : order) {
    played += Code(letters.at(letter)) + " " + kKanaCode + " ";
    expected += std::string(1, letter) + "あ";
  }
  StartKeying();
  const std::string focused = X("xdotool getwindowfocus");
  brellix::e2e::MorseTiming timing{30, 90, 30, 90, 0.12, 7, 0};
  const std::optional<brellix::e2e::KeyedCode> keyed = desktop_.Play(Source::ShiftLeft, played, timing).Wait();
  ASSERT_TRUE(keyed.has_value()) << "the Morse player failed";
  // The lengths really kept must make the text wherever the program's 5 ms
  // samples fall; a machine too loaded to keep them says so here.
  ASSERT_EQ(brellix::e2e::CodeOf(*keyed, 60 - 10, 60 - 10), played) << brellix::e2e::Describe(*keyed);
  ASSERT_EQ(brellix::e2e::CodeOf(*keyed, 60 + 10, 60 + 10), played) << brellix::e2e::Describe(*keyed);
  EXPECT_TRUE(desktop_.WaitForText(expected))
      << desktop_.Received() << (program_.Running() ? "" : "\nthe program has ended")
      << (SendingShown() ? "" : "\nsending is off") << StateAfterKeying(focused)
      << "\nkeyed: " << brellix::e2e::Describe(*keyed);
}

// A custom text the program cannot send: a key name that does not exist.
class FailedSendTest : public ProgramTest {
 protected:
  void PrepareFolder(const fs::path& folder) override {
    WriteCustomCodes(folder, CustomCodeTable{{kKanaCode}, {"x{NOPE}"}});
  }
  // A viewable window of the program captioned "ｴﾗｰ", or "".
  std::string MessageWindow() const {
    const std::string window = ProgramWindow("ｴﾗｰ");
    return !window.empty() && Viewable(window) ? window : std::string();
  }
  // The message window is a passing note for the window manager: a utility
  // window that stays on top, left out of task lists and pagers, wholly on the
  // screen in its top right corner, so its text is not cut at the edge.
  void ExpectAPassingNote(const std::string& window) const {
    // A window manager writes the states it keeps once it has taken the window on.
    WaitUntil([&] { return X("xprop -id " + window + " _NET_WM_STATE").find("SKIP_TASKBAR") != std::string::npos; });
    const std::string state = X("xprop -id " + window + " _NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    const std::string type = X("xprop -id " + window + " _NET_WM_WINDOW_TYPE");
    EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << type;
    const std::string place = X("xwininfo -id " + window);
    const std::string screen = X("xwininfo -root");
    const auto number = [](const std::string& info, const std::string& key) {
      const std::size_t at = info.find(key);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
    };
    const int x = number(place, "Absolute upper-left X:");
    const int y = number(place, "Absolute upper-left Y:");
    const int width = number(place, "Width:");
    const int height = number(place, "Height:");
    const int screenWidth = number(screen, "Width:");
    EXPECT_GT(x, screenWidth / 2) << place;
    EXPECT_EQ(x + width, screenWidth - brellix::kPassingNoteMargin) << place;
    EXPECT_EQ(y, brellix::kPassingNoteMargin) << place;
    EXPECT_GT(height, 0) << place;
  }
};

// The failure is told in a window that leaves the focus where it was, keying goes
// on, and the letters keyed after it arrive; nothing of the failed text is typed.
TEST_F(FailedSendTest, LettersKeyedAfterAFailedSendArriveAndTheFocusStays) {
  StartKeying();
  Key(Source::ShiftLeft, Code("-"));
  ASSERT_TRUE(desktop_.WaitForReceived("t")) << desktop_.Received() << KeyingReport();
  const std::string focused = X("xdotool getwindowfocus");
  Key(Source::ShiftLeft, kKanaCode);
  ASSERT_TRUE(WaitUntil([&] { return !MessageWindow().empty(); })) << "no message window showed";
  EXPECT_EQ(X("xdotool getwindowfocus"), focused) << "the message took the focus";
  ExpectAPassingNote(MessageWindow());
  Key(Source::ShiftLeft, Code("."));
  Key(Source::ShiftLeft, Code("-"));
  EXPECT_TRUE(desktop_.WaitForReceived("tet")) << desktop_.Received() << KeyingReport();
  EXPECT_TRUE(WaitUntil([&] { return MessageWindow().empty(); })) << "the next code left the message shown";
  EXPECT_EQ(desktop_.Received(), "tet");
  EXPECT_EQ(X("xdotool getwindowfocus"), focused);
  EXPECT_TRUE(SendingShown()) << "keying stopped";
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

// Under a window manager, which drops the states of a window when it is hidden
// (openbox; tint2 reads them for its task list): every note stays out of the
// task list and leaves the focus where it was, not the first one alone.
TEST_F(FailedSendTest, UnderAWindowManagerEveryNoteStaysOutOfTheTaskList) {
  ChildProcess manager =
      ChildProcess::Spawn({"openbox"}, {"DISPLAY=" + desktop_.DisplayName(), "HOME=" + folder_.string()});
  ASSERT_TRUE(WaitUntil([&] {
    return X("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
  })) << "openbox did not take the screen";
  StartKeying();
  // The menu's keys may reach the xterm while openbox moves the focus.
  desktop_.ClearReceived();
  const std::string focused = X("xdotool getwindowfocus");
  for (int failure = 1; failure <= 2; ++failure) {
    SCOPED_TRACE("failure " + std::to_string(failure));
    Key(Source::ShiftLeft, kKanaCode);
    ASSERT_TRUE(WaitUntil([&] { return !MessageWindow().empty(); })) << "no message window showed";
    ExpectAPassingNote(MessageWindow());
    EXPECT_EQ(X("xdotool getwindowfocus"), focused) << "the message took the focus";
    // The next code takes the note away.
    Key(Source::ShiftLeft, Code("-"));
    ASSERT_TRUE(WaitUntil([&] { return MessageWindow().empty(); })) << "the next code left the message shown";
  }
  EXPECT_TRUE(desktop_.WaitForReceived("tt")) << desktop_.Received() << KeyingReport();
  manager.Stop();
}

// The keyboard used alongside keying: a capital typed with Shift held and
// Ctrl+S are the user typing, not Morse.
class ChordTest : public ProgramTest {};

// "t" is keyed, then "a" as a ton, Shift+a and Ctrl+S typed, and a too: the
// xterm gets the letters and what the keys typed, sending stays on (the Ctrl
// press was not the on/off code), and "a" is whole though the chords took
// longer than the gap.
TEST_F(ChordTest, ShiftAAndCtrlSBetweenTwoLettersArriveAndTheCodeAroundThemGoesOn) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const auto since = [](Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
  };
  XkbControl xkb(desktop_.DisplayName());
  const int aKey = xkb.KeycodeOf("a");
  const int sKey = xkb.KeycodeOf("s");
  ASSERT_TRUE(aKey != 0 && sKey != 0);
  StartKeying();
  Key(Source::ShiftLeft, Code("-"));
  ASSERT_TRUE(desktop_.WaitForReceived("t")) << desktop_.Received() << KeyingReport();

  // Holds the source, types the key during it, and returns how long it all took.
  const auto chord = [&](Source source, int keycode) {
    const Clock::time_point start = Clock::now();
    desktop_.Press(source);
    std::this_thread::sleep_for(milliseconds(100));
    xkb.FakeKey(keycode, true);
    std::this_thread::sleep_for(milliseconds(40));
    xkb.FakeKey(keycode, false);
    std::this_thread::sleep_for(milliseconds(100));
    desktop_.Release(source);
    return since(start);
  };
  const auto press = [&](int length) {
    const Clock::time_point start = Clock::now();
    desktop_.Press(Source::ShiftLeft);
    std::this_thread::sleep_for(milliseconds(length));
    desktop_.Release(Source::ShiftLeft);
    return since(start);
  };
  const auto silence = [&](int length) {
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(milliseconds(length));
    return since(start);
  };
  const double ton = press(40);
  double silences = silence(50);
  double chords = chord(Source::ShiftLeft, aKey);
  silences += silence(50);
  chords += chord(Source::CtrlLeft, sKey);
  silences += silence(50);
  const double too = press(350);

  // What the lengths really kept mean, wherever the program's samples fell.
  const double slack = 30 + keyingSettings_.Wait;
  ASSERT_LT(ton, keyingSettings_.TooLength - slack) << "the machine was too slow to key a ton";
  ASSERT_GT(too, keyingSettings_.TooLength + slack);
  ASSERT_LT(silences, keyingSettings_.CharGap - slack) << "the machine was too slow to keep the gaps";
  ASSERT_GT(chords, keyingSettings_.CharGap + slack) << "the chords must outlast the gap to show it";
  EXPECT_TRUE(desktop_.WaitForReceived("tA\x13" "a")) << desktop_.Received() << KeyingReport();
  EXPECT_TRUE(SendingShown()) << "a Ctrl press switched sending off";
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

// A custom text of 25 000 characters, "h" in groups with kana between them.
class LongSendTest : public ProgramTest {
 protected:
  void PrepareFolder(const fs::path& folder) override {
    std::string text;
    for (const char* kana : {"あ", "い", "う", "え", "お"}) {
      for (int i = 0; i < 5; ++i) text += std::string("{h 1000}") + kana;
    }
    WriteCustomCodes(folder, CustomCodeTable{{kKanaCode}, {text}});
  }
};

TEST_F(LongSendTest, SigtermDuringTheSendEndsTheProgramWithNothingLeftBehind) {
  XkbControl xkb(desktop_.DisplayName());
  const std::vector<unsigned long> mappingBefore = desktop_.KeyboardMapping();
  xkb.Lock(kLockBit, kLockBit);  // the user's Caps Lock, which the send lifts
  StartKeying();
  Key(Source::ShiftLeft, kKanaCode);
  ASSERT_TRUE(WaitUntil([&] { return desktop_.Received().find("あ") != std::string::npos; }))
      << "the send did not reach its first kana";
  ASSERT_EQ(kill(program_.Pid(), SIGTERM), 0);
  const double took = MillisecondsUntilEnded(program_);
  ASSERT_GE(took, 0) << "the program did not end";
  std::printf("the program ended %.0f ms after SIGTERM, %zu bytes into the send\n", took, desktop_.Received().size());
  EXPECT_EQ(program_.Wait(), 0);
  EXPECT_LT(desktop_.Received().size(), 25000U) << "the send was not cut short";
  EXPECT_EQ(desktop_.KeyboardMapping(), mappingBefore) << "a spare keycode still holds a symbol";
  EXPECT_TRUE(desktop_.CapsLockOn());
  EXPECT_EQ(xkb.Locked() & ~kLockBit, 0U);
  EXPECT_FALSE(desktop_.AnyKeyDown());
  xkb.Lock(kLockBit, 0);
}

}  // namespace
