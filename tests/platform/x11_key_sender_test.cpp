// The sender against a real X server: key sequences typed into an xterm whose
// input is written, raw, to a file.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with a name inside it.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "engine/key_sequence.h"
#include "engine/translation.h"
#include "harness.h"
#include "held_sources.h"
#include "slow_key_target.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/x11_session.h"
#include "x11_session_fixture.h"
#include "xkb_control.h"

namespace brellix {
namespace {

using e2e::Source;

std::size_t CountCharacters(const std::string& utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// What has arrived once at least `size` bytes have, or after ten seconds.
std::string ReceivedAtLeast(const e2e::Desktop& desktop, std::size_t size) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (desktop.Received().size() < size && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return desktop.Received();
}

// Bytes that differ between the expected text and what arrived, a length difference counting too.
std::size_t Mismatches(const std::string& expected, const std::string& got) {
  std::size_t differ = expected.size() > got.size() ? expected.size() - got.size() : got.size() - expected.size();
  for (std::size_t i = 0; i < expected.size() && i < got.size(); ++i) differ += expected[i] != got[i];
  return differ;
}

// Polls until a source reads as down; false after a few seconds.
bool WaitUntilDown(KeyStateSampler& sampler) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!sampler.Sample().AnySourceDown()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// What the terminal receives for a built-in key sequence.
std::string BytesFor(std::string_view sequence) {
  if (sequence == "{+}") return "+";
  if (sequence == "{(}") return "(";
  if (sequence == "{)}") return ")";
  if (sequence == "{BACKSPACE}") return "\x7f";
  return std::string(sequence);
}

using KeySenderTest = X11SessionTest;

// The layout is switched under a running session: the sender must follow it.
TEST_F(KeySenderTest, TypesEveryBuiltInSequenceUnderUsAndJapaneseLayouts) {
  for (const char* layout : {"us", "jp", "us"}) {
    SCOPED_TRACE(layout);
    desktop_.SetLayout(layout);
    desktop_.ClearReceived();
    std::string expected;
    for (const BuiltInCode& entry : BuiltInCodes()) {
      const SendResult result = Type(std::string(entry.keySequence));
      ASSERT_TRUE(result.ok) << entry.keySequence << ": " << result.reason;
      expected += BytesFor(entry.keySequence);
    }
    ASSERT_EQ(BuiltInCodes().size(), 49U);
    EXPECT_TRUE(desktop_.WaitForReceived(expected)) << desktop_.Received();
    // Backspace takes back exactly the character typed before it.
    EXPECT_EQ(desktop_.ReceivedText(), e2e::ApplyBackspaces(expected));
    EXPECT_NE(desktop_.ReceivedText().size(), expected.size());
  }
}

TEST_F(KeySenderTest, TypesKanaAndKanjiExactlyTwiceInARow) {
  const std::string text =
      "ﾓｰﾙｽ符号で文字を入力します｡ｶﾀｶﾅ､ひらがな､漢字もそのまま届きます｡"
      "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ､ｶﾞｷﾞｸﾞ､きゃきゅきょ､東京都千代田区一番町二丁目､"
      "é€ｧｨｩｪｫ日本語入力の試験です｡ﾃｽﾄ完了";
  ASSERT_EQ(CountCharacters(text), 100U);
  for (const char* layout : {"us", "jp"}) {
    SCOPED_TRACE(layout);
    desktop_.SetLayout(layout);
    desktop_.ClearReceived();
    const std::vector<unsigned long> mappingBefore = desktop_.KeyboardMapping();
    for (int round = 0; round < 2; ++round) {
      const SendResult result = Type(text);
      ASSERT_TRUE(result.ok) << result.reason;
    }
    EXPECT_TRUE(desktop_.WaitForReceived(text + text)) << desktop_.Received();
    // The characters stay on their spare keycodes between sends; when keying
    // stops every keycode borrowed for a character is given back.
    EXPECT_NE(desktop_.KeyboardMapping(), mappingBefore);
    session_->Sender().KeyingStopped();
    EXPECT_EQ(desktop_.KeyboardMapping(), mappingBefore);
  }
}

TEST_F(KeySenderTest, HeldModifierDoesNotLeakAndIsHeldAgainAfterwards) {
  struct HeldCase {
    Source source;
    KeySample held;
  };
  for (const HeldCase& held : {HeldCase{Source::CtrlLeft, Held({SampledSource::LeftCtrl})},
                               HeldCase{Source::ShiftLeft, Held({SampledSource::LeftShift})},
                               HeldCase{Source::CtrlRight, Held({SampledSource::RightCtrl})},
                               HeldCase{Source::ShiftRight, Held({SampledSource::RightShift})}}) {
    SCOPED_TRACE(static_cast<int>(held.source));
    desktop_.ClearReceived();
    desktop_.Press(held.source);
    ASSERT_EQ(session_->Sampler().Sample(), held.held);
    const SendResult result = Type("ab1;ｱ");
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(desktop_.WaitForReceived("ab1;ｱ")) << desktop_.Received();
    session_->Sampler().SenderTyped();  // as the keying loop does after a send
    EXPECT_EQ(session_->Sampler().Sample(), held.held);
    desktop_.Release(held.source);
    EXPECT_EQ(session_->Sampler().Sample(), KeySample{});
    EXPECT_FALSE(desktop_.AnyKeyDown());
  }
}

// Latches are a one-key matter and are used up (not put back); locks are lifted
// for the send and put back as the user had them. StickyKeys stays on.
TEST_F(KeySenderTest, LatchedAndLockedModifiersDoNotChangeTheText) {
  e2e::XkbControl xkb(desktop_.DisplayName());
  xkb.SetStickyKeys(true);
  struct StateCase {
    const char* name;
    std::vector<Source> taps;  // Morse-like taps under StickyKeys before the send
    unsigned lock;             // a lock set directly (a Shift Lock or Caps Lock key)
    unsigned lockedAfter;      // what the user is left with
  };
  const StateCase cases[] = {
      {"Shift latched by a tap", {Source::ShiftLeft}, 0, 0},
      {"Ctrl latched by a tap", {Source::CtrlLeft}, 0, 0},
      {"Shift locked by two taps", {Source::ShiftLeft, Source::ShiftLeft}, 0, e2e::kShiftBit},
      {"Ctrl locked, Shift latched", {Source::CtrlRight, Source::CtrlRight, Source::ShiftRight}, 0, e2e::kControlBit},
      {"Shift Lock", {}, e2e::kShiftBit, e2e::kShiftBit},
      {"Shift Lock and Caps Lock", {}, e2e::kShiftBit | e2e::kLockBit, e2e::kShiftBit | e2e::kLockBit},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_.ClearReceived();
    for (Source tap : c.taps) {
      desktop_.Press(tap);
      desktop_.Release(tap);
    }
    if (c.lock != 0) xkb.Lock(c.lock, c.lock);
    ASSERT_NE(xkb.Latched() | xkb.Locked(), 0U) << "the case sets nothing";
    const SendResult result = Type("ab+c1ｱ");
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(desktop_.WaitForReceived("abC1ｱ")) << desktop_.Received();
    EXPECT_EQ(xkb.Latched(), 0U);
    EXPECT_EQ(xkb.Locked(), c.lockedAfter);
    EXPECT_TRUE(xkb.StickyKeysOn());
    EXPECT_FALSE(desktop_.AnyKeyDown());
    xkb.Lock(e2e::kShiftBit | e2e::kLockBit | e2e::kControlBit, 0);
  }
}

// The user's hand on a modifier, against a send long enough to act during it:
// afterwards the key map shows what the user still holds, and nothing else. A
// modifier held at a key boundary never reaches the typed text; one pressed
// during the send may reach the one key typed at that very moment, as on a
// keyboard, and none after it.
TEST_F(KeySenderTest, KeyMapAfterASendShowsOnlyWhatTheUserStillHolds) {
  struct Timeline {
    const char* name;
    Source source;
    int pressAt;      // ms from the start of the send; negative: before it
    int releaseAt;    // ms from the start of the send; kPastTheSend: after it has returned
    bool heldAfter;   // whether the user still holds it when the send returns
  };
  constexpr int kPastTheSend = 10000;  // far longer than the send takes
  // Long enough to outlast every timeline at the typer's full speed (about 60,000
  // characters a second), on a machine of two cores too.
  std::string text;
  std::string typed;
  for (char c = 'a'; c <= 'h'; ++c) {
    text += std::string("{") + c + " 1000}";
    typed += std::string(1000, c);
  }
  const Timeline timelines[] = {
      {"Shift held across the send", Source::ShiftLeft, -1, kPastTheSend, true},
      {"Ctrl held across the send", Source::CtrlRight, -1, kPastTheSend, true},
      {"Shift let go during it", Source::ShiftRight, -1, 40, false},
      {"Ctrl let go during it", Source::CtrlLeft, -1, 40, false},
      {"Shift pressed during it", Source::ShiftLeft, 30, kPastTheSend, true},
      {"Ctrl pressed during it", Source::CtrlLeft, 30, kPastTheSend, true},
      {"Shift pressed and let go during it", Source::ShiftRight, 20, 60, false},
  };
  for (const Timeline& t : timelines) {
    SCOPED_TRACE(t.name);
    desktop_.ClearReceived();
    std::optional<e2e::Hold> hold;
    if (t.pressAt < 0) {
      hold.emplace(desktop_.HoldFor(t.source, t.releaseAt + 50, 0));
      // The hold starts from the helper's press, 50 ms before the send.
      ASSERT_TRUE(WaitUntilDown(session_->Sampler()));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto start = std::chrono::steady_clock::now();
    if (t.pressAt >= 0) hold.emplace(desktop_.HoldFor(t.source, t.releaseAt - t.pressAt, t.pressAt));
    const SendResult result = Type(text);
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(result.ok) << result.reason;
    // The server's own key map; and the sampler, once told that the sender
    // typed, agrees with it (the loop reads keys through it right after a send).
    const bool downAfter = desktop_.AnyKeyDown();
    session_->Sampler().SenderTyped();
    EXPECT_EQ(session_->Sampler().Sample() != KeySample{}, downAfter) << "the sampler is behind the send's events";
    // The timeline only means something when the send outlasted the user's action.
    ASSERT_GT(took, t.heldAfter ? t.pressAt + 30.0 : t.releaseAt + 30.0) << "the send was too quick";
    EXPECT_EQ(downAfter, t.heldAfter);
    if (t.pressAt < 0) {
      EXPECT_TRUE(desktop_.WaitForReceived(typed)) << desktop_.Received().substr(0, 80);
    } else {
      const std::string got = ReceivedAtLeast(desktop_, typed.size());
      EXPECT_LE(Mismatches(typed, got), 1U) << got.substr(0, 80);
    }
    if (t.heldAfter) {
      // A hold past the send ends when the send has returned: the helper goes
      // with the key down, and the test lets it go.
      hold.reset();
      desktop_.Release(t.source);
    } else {
      hold->Wait();
    }
    EXPECT_FALSE(desktop_.AnyKeyDown());
  }
}

// Another client's Shift (a keyer's next press, as the harness plays it)
// pressed at any moment around sends of one letter and of twenty never turns
// a letter into a capital: at a send's first key it cannot come between the
// reading of the key map and the key, and later keys follow the server's
// notice of it. Without the server held for that first key, 1 in 200 to 300
// letters here came as capitals (33 to 45 of some 9,600).
TEST_F(KeySenderTest, AnotherClientsShiftPressedAroundSendsReachesNoLetter) {
  std::size_t letters = 0;
  std::size_t capitals = 0;
  for (int press = 0; press < 100; ++press) {
    desktop_.ClearReceived();
    e2e::Hold hold = desktop_.HoldFor(Source::ShiftLeft, 2, 0);
    // Sends go on over the time the helper takes to start and press.
    const auto start = std::chrono::steady_clock::now();
    std::string typed;
    for (int send = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(8); ++send) {
      const std::string text = send % 4 == 3 ? std::string(20, 'e') : "e";
      ASSERT_TRUE(Type(text).ok);
      typed += text;
    }
    hold.Wait();
    const std::string got = ReceivedAtLeast(desktop_, typed.size());
    EXPECT_EQ(got.size(), typed.size());
    letters += got.size();
    capitals += static_cast<std::size_t>(std::count(got.begin(), got.end(), 'E'));
  }
  EXPECT_EQ(capitals, 0U) << "of " << letters;
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

// Once a character is on a spare keycode, sending it costs what an ASCII send
// costs: no remap and no rest. The bound is far above the cost and far below
// the rest a remap of a recently used spare takes.
TEST_F(KeySenderTest, KanaAlreadyOnASpareIsSentWithoutWaiting) {
  ASSERT_TRUE(Type("あ").ok);
  const std::vector<unsigned long> loaded = desktop_.KeyboardMapping();
  std::string expected = "あ";
  for (int i = 0; i < 10; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Type(i % 2 == 0 ? "あ" : "eあ").ok);
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 50.0) << "send " << i;
    expected += i % 2 == 0 ? "あ" : "eあ";
  }
  EXPECT_TRUE(desktop_.WaitForReceived(expected)) << desktop_.Received();
  EXPECT_EQ(desktop_.KeyboardMapping(), loaded) << "nothing was written again";
}

// The mask key reaches the focused client as a key with no symbol, pressed
// while the user's Shift is down, before the first send and after a character
// went onto a spare; it leaves no key down.
TEST_F(KeySenderTest, TheMaskKeyHasNoSymbolWhateverTheSparesHold) {
  std::vector<std::string> recorded;
  const auto maskedTap = [&] {
    desktop_.Press(Source::ShiftLeft);
    session_->Sender().MaskModifierPress();
    // Shift stays down until the recorder has the key, as the user's source does.
    for (const std::string& key : desktop_.RecordedKeys(1)) recorded.push_back(key);
    desktop_.Release(Source::ShiftLeft);
  };
  desktop_.FocusRecorder();
  maskedTap();
  ASSERT_TRUE(Type("a").ok);
  for (const std::string& key : desktop_.RecordedKeys(1)) recorded.push_back(key);
  desktop_.FocusTarget();
  ASSERT_TRUE(Type("あ").ok);
  ASSERT_TRUE(desktop_.WaitForReceived("あ")) << desktop_.Received();
  desktop_.FocusRecorder();
  maskedTap();
  ASSERT_TRUE(Type("b").ok);
  for (const std::string& key : desktop_.RecordedKeys(1)) recorded.push_back(key);
  EXPECT_EQ(recorded, (std::vector<std::string>{"Shift+NoSymbol", "a", "Shift+NoSymbol", "b"}));
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

// Characters stay on their spares while they are used; a while without use
// (here a fifth of a second) gives the keycodes back, as stopping keying does.
TEST_F(KeySenderTest, SparesUnusedForAWhileAreEmptied) {
  Display* display = XOpenDisplay(desktop_.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  {
    x11::MappingWatch watch(display);
    const std::unique_ptr<KeySender> sender =
        x11::MakeXTestKeySender(display, watch, std::chrono::milliseconds(200));
    const std::vector<unsigned long> empty = desktop_.KeyboardMapping();
    ASSERT_TRUE(SendKeys(*sender, "あ").ok);
    const std::vector<unsigned long> loaded = desktop_.KeyboardMapping();
    ASSERT_NE(loaded, empty);
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sender->Idle();
      ASSERT_TRUE(SendKeys(*sender, "あ").ok);  // used again within the while
    }
    sender->Idle();
    EXPECT_EQ(desktop_.KeyboardMapping(), loaded);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    sender->Idle();
    EXPECT_EQ(desktop_.KeyboardMapping(), empty);
    EXPECT_TRUE(desktop_.WaitForReceived("ああああ")) << desktop_.Received();
  }
  XCloseDisplay(display);
}

TEST_F(KeySenderTest, CapsLockDoesNotChangeTheLettersAndStaysAsTheSequenceLeavesIt) {
  ASSERT_TRUE(Type("{CAPSLOCK}").ok);
  ASSERT_TRUE(desktop_.CapsLockOn());
  desktop_.ClearReceived();
  ASSERT_TRUE(Type("ab+c").ok);
  EXPECT_TRUE(desktop_.WaitForReceived("abC")) << desktop_.Received();
  EXPECT_TRUE(desktop_.CapsLockOn());
  ASSERT_TRUE(Type("x{CAPSLOCK}y").ok);
  EXPECT_TRUE(desktop_.WaitForReceived("abCxy")) << desktop_.Received();
  EXPECT_FALSE(desktop_.CapsLockOn());
}

TEST_F(KeySenderTest, MalformedSequenceTypesNothing) {
  for (const char* malformed : {"ab{BOGUS}", "{BACKSPACE", "a)b", "ab{"}) {
    SCOPED_TRACE(malformed);
    desktop_.ClearReceived();
    const SendResult result = Type(malformed);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    // A marker typed afterwards must be the first thing that arrives.
    ASSERT_TRUE(Type("z").ok);
    EXPECT_TRUE(desktop_.WaitForReceived("z")) << desktop_.Received();
  }
}

// The 46 hiragana from あ to ん without the small ones and the voiced ones:
// the offset of the i-th from あ.
int ManyDistinctKanaIndex(std::size_t i) {
  static const std::u32string hiragana =
      U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
  return static_cast<int>(hiragana[i % hiragana.size()] - U'あ');
}

// 200 kana of the first `distinct` of 46 characters; 46 are more than there
// are free keycodes.
std::string ManyDistinctKana(std::size_t distinct = 46) {
  const std::string hiragana =
      std::string("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん")
          .substr(0, distinct * 3);
  std::string text;
  for (std::size_t i = 0; CountCharacters(text) < 200; i = (i + 3) % hiragana.size()) text += hiragana.substr(i, 3);
  return text;
}

class SlowTargetTest : public X11SessionTest {
 protected:
  SlowTargetTest() : X11SessionTest(WithoutXterm()) {}
  static e2e::Desktop::Options WithoutXterm() {
    e2e::Desktop::Options options;
    options.startTarget = false;
    return options;
  }
};

// A client reads a key's mapping when it handles the key, however late: a
// target that takes 20 ms over every event still gets every character of a
// send with more distinct characters than there are free keycodes, in order.
TEST_F(SlowTargetTest, ReceivesEveryCharacterOfAManyCharacterSendInOrder) {
  const std::string text = ManyDistinctKana();
  ASSERT_EQ(CountCharacters(text), 200U);
  test::SlowKeyTarget target(desktop_.DisplayName(), std::chrono::milliseconds(20));
  const SendResult result = Type(text);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(target.ReceivedAtLeast(text.size(), std::chrono::seconds(40)), text);
  EXPECT_EQ(e2e::XkbControl(desktop_.DisplayName()).Latched(), 0U);
}

// A client without XKB reads the core keymap, where a spare's first two levels
// are as they are: a send of no more distinct characters than those hold (38
// on this layout) comes right there too.
TEST_F(SlowTargetTest, AClientWithoutXkbGetsASendThatFitsTheFirstTwoLevels) {
  const std::string text = ManyDistinctKana(30);
  test::SlowKeyTarget target(desktop_.DisplayName(), std::chrono::milliseconds(5), true);
  const SendResult result = Type(text);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(target.ReceivedAtLeast(text.size(), std::chrono::seconds(20)), text);
}

// Characters share the levels of the spare keycodes, but one typed with a
// modifier of its own has a keycode to itself: the modifier neither changes
// it nor comes with another, and no latch is left behind.
TEST_F(KeySenderTest, CharactersOnSharedSparesAndOnesWithTheirOwnModifierComeRight) {
  e2e::XkbControl xkb(desktop_.DisplayName());
  const std::string kana = ManyDistinctKana().substr(0, 46 * 3);
  desktop_.FocusRecorder();
  ASSERT_TRUE(Type(kana + "+あ^い%う").ok);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kana.size(); i += 3) {
    const char32_t c = U'あ' + static_cast<char32_t>(ManyDistinctKanaIndex(i / 3));
    char name[16];
    std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(c));
    expected.push_back(name);
  }
  expected.insert(expected.end(), {"Shift+U3042", "Ctrl+U3044", "Alt+U3046"});
  std::vector<std::string> recorded = desktop_.RecordedKeys(expected.size());
  ASSERT_EQ(recorded.size(), expected.size());
  // A character on a spare's second or fourth level comes with Shift in its state.
  for (std::size_t i = 0; i + 3 < recorded.size(); ++i) {
    if (recorded[i].rfind("Shift+", 0) == 0) recorded[i].erase(0, 6);
  }
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(xkb.Latched(), 0U);
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

// A spare keycode that cannot be written fails the send at that character with
// the reason; what came before it stays, nothing after it is typed, and the
// keymap is as it was.
TEST_F(KeySenderTest, AFailedSpareWriteFailsTheSendWithItsReasonAndTypesNothingWrong) {
  for (const x11::SpareWriteFault fault : {x11::SpareWriteFault::NoRoom, x11::SpareWriteFault::Refused}) {
    SCOPED_TRACE(static_cast<int>(fault));
    desktop_.ClearReceived();
    const std::vector<unsigned long> mappingBefore = desktop_.KeyboardMapping();
    Display* display = XOpenDisplay(desktop_.DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    {
      x11::MappingWatch watch(display);
      const std::unique_ptr<KeySender> sender =
          x11::MakeXTestKeySender(display, watch, x11::kSpareIdleLimit, fault);
      const SendResult result = SendKeys(*sender, "abあc");
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(JapaneseText(result.reason), "配列にない文字を空きキーコードに割り当てられません: あ");
      EXPECT_EQ(desktop_.KeyboardMapping(), mappingBefore);
    }
    XCloseDisplay(display);
    ASSERT_TRUE(Type("z").ok);
    EXPECT_TRUE(desktop_.WaitForReceived("abz")) << desktop_.Received();
    EXPECT_FALSE(desktop_.AnyKeyDown());
  }
}

class KeySenderWithoutXTestTest : public KeySenderTest {
 protected:
  KeySenderWithoutXTestTest()
      : KeySenderTest(WithoutXTest()) {}
  static e2e::Desktop::Options WithoutXTest() {
    e2e::Desktop::Options options;
    options.startTarget = false;
    options.serverArguments = {"-extension", "XTEST"};
    return options;
  }
};

TEST_F(KeySenderWithoutXTestTest, ReportsTheMissingExtension) {
  const SendResult result = session_->Sender().Send({KeyStroke::Char(U'a')});
  EXPECT_FALSE(result.ok);
  EXPECT_NE(JapaneseText(result.reason).find("XTest"), std::string::npos) << result.reason;
  EXPECT_EQ(session_->Sampler().Sample(), KeySample{});  // polling needs no XTest
}

TEST(X11SessionTest, ReportsADisplayThatCannotBeOpened) {
  const char* saved = std::getenv("DISPLAY");
  const std::string savedDisplay = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  const auto unset = X11Session::Open();
  EXPECT_FALSE(unset.session);
  EXPECT_NE(JapaneseText(unset.error).find("DISPLAY"), std::string::npos) << unset.error;
  const auto absent = X11Session::Open(":987");
  EXPECT_FALSE(absent.session);
  EXPECT_NE(JapaneseText(absent.error).find(":987"), std::string::npos) << absent.error;
  if (saved != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
}

}  // namespace
}  // namespace brellix
