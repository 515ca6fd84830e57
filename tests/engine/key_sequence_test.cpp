#include "engine/key_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/recording_key_sender.h"

namespace brellix {
namespace {

constexpr std::uint8_t S = kShiftBit;
constexpr std::uint8_t C = kCtrlBit;
constexpr std::uint8_t A = kAltBit;

KeyStroke Ch(char32_t c, std::uint8_t mods = kNoModifier) { return KeyStroke::Char(c, mods); }
KeyStroke Key(NamedKey k, std::uint8_t mods = kNoModifier) { return KeyStroke::Named(k, mods); }
std::vector<KeyStroke> Times(std::size_t n, KeyStroke stroke) { return std::vector<KeyStroke>(n, stroke); }

std::string Describe(const std::vector<KeyStroke>& strokes) {
  std::string out;
  for (const KeyStroke& s : strokes) out += "[" + DescribeStroke(s) + "]";
  return out;
}

struct GoodCase {
  std::string sequence;
  std::vector<KeyStroke> strokes;
};

TEST(KeySequence, ParsesToTheseStrokes) {
  const std::vector<GoodCase> cases = {
      {"", {}},
      {"a", {Ch('a')}},
      {"A", {Ch('A')}},
      {"a1-/=;\",.:?", {Ch('a'), Ch('1'), Ch('-'), Ch('/'), Ch('='), Ch(';'), Ch('"'), Ch(','),
                        Ch('.'), Ch(':'), Ch('?')}},
      {"+a", {Ch('a', S)}},
      {"^a", {Ch('a', C)}},
      {"%a", {Ch('a', A)}},
      {"%^+a", {Ch('a', S | C | A)}},
      {"+^%a", {Ch('a', S | C | A)}},
      {"^+b", {Ch('b', S | C)}},
      {"++a", {Ch('a', S)}},
      {"+ab", {Ch('a', S), Ch('b')}},
      {"+{BACKSPACE}", {Key(NamedKey::Backspace, S)}},
      {"{BACKSPACE}{BS}{BKSP}{bs}", Times(4, Key(NamedKey::Backspace))},
      {"{DEL}{Delete}{INS}{insert}", {Key(NamedKey::Delete), Key(NamedKey::Delete),
                                      Key(NamedKey::Insert), Key(NamedKey::Insert)}},
      {"~", {Key(NamedKey::Enter)}},
      {"^~{ENTER}", {Key(NamedKey::Enter, C), Key(NamedKey::Enter)}},
      {"{+}{^}{%}{~}{(}{)}{{}{}}{[}{]}", {Ch('+'), Ch('^'), Ch('%'), Ch('~'), Ch('('), Ch(')'),
                                          Ch('{'), Ch('}'), Ch('['), Ch(']')}},
      {"+{+}", {Ch('+', S)}},
      {"[ ]", {Ch('['), Ch(' '), Ch(']')}},
      {"{ }", {Ch(' ')}},
      {"{a}{A}", {Ch('a'), Ch('A')}},
      {"+(ec)", {Ch('e', S), Ch('c', S)}},
      {"^(a+b)c", {Ch('a', C), Ch('b', C | S), Ch('c')}},
      {"+(a^(b)c)d", {Ch('a', S), Ch('b', S | C), Ch('c', S), Ch('d')}},
      {"%(~{LEFT})", {Key(NamedKey::Enter, A), Key(NamedKey::Left, A)}},
      {"()", {}},
      {"+()a", {Ch('a')}},
      {"{LEFT 42}", Times(42, Key(NamedKey::Left))},
      {"{h 10}", Times(10, Ch('h'))},
      {"+{h 3}x", {Ch('h', S), Ch('h', S), Ch('h', S), Ch('x')}},
      {"{h 0}", {}},
      {"{} 2}", Times(2, Ch('}'))},
      {"{  2}", Times(2, Ch(' '))},
      {"{ENTER 1000}", Times(kMaxRepeatCount, Key(NamedKey::Enter))},
      {"{ｱ 2}", Times(2, Ch(U'ｱ'))},
      {"ｱｲｳ", {Ch(U'ｱ'), Ch(U'ｲ'), Ch(U'ｳ')}},
      {"+日本", {Ch(U'日', S), Ch(U'本')}},
      {"･é😀", {Ch(U'\uFF65'), Ch(U'\u00E9'), Ch(U'\U0001F600')}},
      // Prefixes with no key after them hold nothing.
      {"+", {}},
      {"%^+", {}},
      {"a+", {Ch('a')}},
      {"(a+)b", {Ch('a'), Ch('b')}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE("sequence: " + c.sequence);
    const ParsedSequence parsed = ParseKeySequence(c.sequence);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(Describe(parsed.strokes), Describe(c.strokes));
    EXPECT_EQ(parsed.strokes, c.strokes);
  }
}

TEST(KeySequence, EveryKeyNameIsKnownInBraces) {
  for (int k = 0; k <= static_cast<int>(NamedKey::Divide); ++k) {
    const auto key = static_cast<NamedKey>(k);
    const std::string sequence = "^{" + std::string(NamedKeyName(key)) + "}";
    SCOPED_TRACE(sequence);
    const ParsedSequence parsed = ParseKeySequence(sequence);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.strokes, std::vector<KeyStroke>{Key(key, C)});
  }
}

struct BadCase {
  std::string sequence;
  std::string reason;
};

TEST(KeySequence, MalformedSequencesAreRejectedWholeWithAReason) {
  const std::vector<BadCase> cases = {
      {"{", "unclosed '{' at character 1"},
      {"ab{LEFT", "unclosed '{' at character 3"},
      {"{LEFT 3", "unclosed '{' at character 1"},
      {"a}", "unmatched '}' at character 2"},
      {"{}", "empty braces at character 1"},
      {"{}x}", "empty braces at character 1"},
      {"(", "unclosed '(' at character 1"},
      {"x+(a(b)", "unclosed '(' at character 3"},
      {"a)b", "unmatched ')' at character 2"},
      {"(a))", "unmatched ')' at character 4"},
      {"abc{FOO}", "unknown key name \"FOO\" at character 5"},
      {"{F17}", "unknown key name \"F17\" at character 2"},
      {"{ﾃﾝ}", "unknown key name \"ﾃﾝ\" at character 2"},
      {"{ 3}", "unknown key name \" 3\" at character 2"},
      {"{LEFT 1001}", "bad repeat count \"1001\" at character 7 (0 to 1000)"},
      {"{LEFT 99999999999999999999}",
       "bad repeat count \"99999999999999999999\" at character 7 (0 to 1000)"},
      {"{LEFT -1}", "bad repeat count \"-1\" at character 7 (0 to 1000)"},
      {"{LEFT }", "bad repeat count \"\" at character 7 (0 to 1000)"},
      {"{LEFT x}", "bad repeat count \"x\" at character 7 (0 to 1000)"},
      {"{LEFT 4 2}", "bad repeat count \"4 2\" at character 7 (0 to 1000)"},
      {"\xFF", "invalid UTF-8 at byte 1"},
      {"ab\x80", "invalid UTF-8 at byte 3"},
      {"a\xC3", "truncated UTF-8 at byte 2"},
      {"\xE3\x81", "truncated UTF-8 at byte 1"},
      {"\xE3\x41\x81", "invalid UTF-8 at byte 2"},
      {"\xC0\xAF", "invalid UTF-8 at byte 1"},          // overlong "/"
      {"\xED\xA0\x80", "invalid UTF-8 at byte 1"},      // a surrogate
      {"\xF4\x90\x80\x80", "invalid UTF-8 at byte 1"},  // above U+10FFFF
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE("sequence: " + c.sequence);
    const ParsedSequence parsed = ParseKeySequence(c.sequence);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.reason);
    EXPECT_TRUE(parsed.strokes.empty()) << Describe(parsed.strokes);
  }
}

TEST(SendKeys, TypesParsedStrokesInOneSend) {
  RecordingKeySender sender;
  const SendResult result = SendKeys(sender, "%^+a{LEFT 2}");
  EXPECT_TRUE(result.ok);
  ASSERT_EQ(sender.sends().size(), 1u);
  EXPECT_EQ(sender.sends()[0], (std::vector<KeyStroke>{Ch('a', S | C | A), Key(NamedKey::Left),
                                                       Key(NamedKey::Left)}));
}

TEST(SendKeys, NothingToTypeSucceedsWithoutTheSender) {
  for (const char* sequence : {"", "+", "%^+", "{h 0}", "()"}) {
    SCOPED_TRACE(sequence);
    RecordingKeySender sender;
    sender.FailWith("would fail");
    const SendResult result = SendKeys(sender, sequence);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.reason, "");
    EXPECT_TRUE(sender.sends().empty());
  }
}

TEST(SendKeys, MalformedSequenceTypesNothingAndFails) {
  RecordingKeySender sender;
  const SendResult result = SendKeys(sender, "ab{NOPE}");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "unknown key name \"NOPE\" at character 4");
  EXPECT_TRUE(sender.sends().empty());
}

TEST(SendKeys, SenderFailureIsPassedOn) {
  RecordingKeySender sender;
  sender.FailWith("no focused window");
  const SendResult result = SendKeys(sender, "e");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "no focused window");
  EXPECT_EQ(sender.Typed(), "e");
}

}  // namespace
}  // namespace brellix
