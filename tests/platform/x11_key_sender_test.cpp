// The sender against a real X server: key sequences typed into an xterm whose
// input is written, raw, to a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/key_sequence.h"
#include "engine/translation.h"
#include "harness.h"
#include "platform/x11/x11_session.h"

namespace brellix {
namespace {

using e2e::Source;

std::size_t CountCharacters(const std::string& utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// What the terminal receives for a built-in key sequence.
std::string BytesFor(std::string_view sequence) {
  if (sequence == "{+}") return "+";
  if (sequence == "{(}") return "(";
  if (sequence == "{)}") return ")";
  if (sequence == "{BACKSPACE}") return "\x7f";
  return std::string(sequence);
}

class KeySenderTest : public ::testing::Test {
 protected:
  explicit KeySenderTest(e2e::Desktop::Options options = {}) : desktop_(options) {
    auto opened = X11Session::Open(desktop_.DisplayName());
    error_ = opened.error;
    session_ = std::move(opened.session);
  }
  void SetUp() override { ASSERT_TRUE(session_) << error_; }

  SendResult Type(const std::string& sequence) { return SendKeys(session_->Sender(), sequence); }

  e2e::Desktop desktop_;
  std::unique_ptr<X11Session> session_;
  std::string error_;
};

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

struct TypedCase {
  const char* sequence;
  const char* bytes;  // what xterm receives for it
};

// Prefixes and named keys, as xterm encodes them in its default modes.
const TypedCase kTyped[] = {
    {"+a", "A"},        {"+z", "Z"},        {"+1", "!"},      {"^a", "\x01"},     {"^+c", "\x03"},
    {"{ENTER}", "\r"},  {"{TAB}", "\t"},    {"{ESC}", "\x1b"}, {"{LEFT}", "\x1b[D"}, {"{UP}", "\x1b[A"},
    {"{F1}", "\x1bOP"}, {"{F12}", "\x1b[24~"}, {"{ADD}", "+"}, {"{SUBTRACT}", "-"}, {"{MULTIPLY}", "*"},
    {"{DIVIDE}", "/"},
};

TEST_F(KeySenderTest, TypesPrefixesAndNamedKeysUnderBothLayouts) {
  for (const char* layout : {"us", "jp"}) {
    desktop_.SetLayout(layout);
    for (const TypedCase& typed : kTyped) {
      SCOPED_TRACE(std::string(layout) + " " + typed.sequence);
      desktop_.ClearReceived();
      const SendResult result = Type(typed.sequence);
      ASSERT_TRUE(result.ok) << result.reason;
      EXPECT_TRUE(desktop_.WaitForReceived(typed.bytes)) << desktop_.Received();
    }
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
  for (const HeldCase& held : {HeldCase{Source::CtrlLeft, {true, false, false}},
                               HeldCase{Source::ShiftLeft, {false, true, false}},
                               HeldCase{Source::CtrlRight, {true, false, false}},
                               HeldCase{Source::ShiftRight, {false, true, false}}}) {
    SCOPED_TRACE(static_cast<int>(held.source));
    desktop_.ClearReceived();
    desktop_.Press(held.source);
    ASSERT_EQ(session_->Sampler().Sample(), held.held);
    const SendResult result = Type("ab1;ｱ");
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(desktop_.WaitForReceived("ab1;ｱ")) << desktop_.Received();
    EXPECT_EQ(session_->Sampler().Sample(), held.held);
    desktop_.Release(held.source);
    EXPECT_EQ(session_->Sampler().Sample(), KeySample{});
    EXPECT_FALSE(desktop_.AnyKeyDown());
  }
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
  EXPECT_NE(result.reason.find("XTest"), std::string::npos) << result.reason;
  EXPECT_EQ(session_->Sampler().Sample(), KeySample{});  // polling needs no XTest
}

TEST(X11SessionTest, ReportsADisplayThatCannotBeOpened) {
  const char* saved = std::getenv("DISPLAY");
  const std::string savedDisplay = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  const auto unset = X11Session::Open();
  EXPECT_FALSE(unset.session);
  EXPECT_NE(unset.error.find("DISPLAY"), std::string::npos) << unset.error;
  const auto absent = X11Session::Open(":987");
  EXPECT_FALSE(absent.session);
  EXPECT_NE(absent.error.find(":987"), std::string::npos) << absent.error;
  if (saved != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
}

}  // namespace
}  // namespace brellix
