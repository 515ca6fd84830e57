/*
 * Checks the key-sequence notation from text to strokes, then the sending of those strokes. Tables
 * pair a sequence with the strokes or the Japanese reason expected from ParseKeySequence, and a
 * trace names the failing row. The last tests pass sequences through SendKeys to a
 * RecordingKeySender, which shows whether the sender was reached, how often and with what. Across
 * both parts one rule holds: a sequence is taken whole or refused whole, so a refused one gives no
 * strokes and sends nothing.
 */
#include "engine/key_sequence.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/recording_key_sender.h"

namespace brellix {
namespace {

// Short names keep the tables readable; they are bits, so S | C | A is one stroke with all three
// modifiers held.
constexpr std::uint8_t S = kShiftBit;
constexpr std::uint8_t C = kCtrlBit;
constexpr std::uint8_t A = kAltBit;

KeyStroke Ch(char32_t c, std::uint8_t mods = kNoModifier) { return KeyStroke::Char(c, mods); }
KeyStroke Key(NamedKey k, std::uint8_t mods = kNoModifier) { return KeyStroke::Named(k, mods); }
std::vector<KeyStroke> Times(std::size_t n, KeyStroke stroke) { return std::vector<KeyStroke>(n, stroke); }

// Brackets mark where each stroke ends, so a shifted ｱ followed by Backspace prints as
// "[+ｱ][{BACKSPACE}]" in a failure message.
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
  // A prefix reaches only the next key or group: "+ab" shifts a alone, and "+()a" spends its
  // prefix on the empty group. Nested groups add to the outer modifiers and give them back at
  // their end, so in "+(a^(b)c)d" b has Shift and Ctrl, c only Shift and d none. The first
  // character inside braces is the key even if it is a brace or a space: "{} 2}" is two closing
  // braces, and "{  2}" is a space, a separating space and a count of 2.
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
    EXPECT_EQ(JapaneseText(parsed.error), "");
    // The text comparison comes first for its readable message; the next line compares the strokes
    // themselves.
    EXPECT_EQ(Describe(parsed.strokes), Describe(c.strokes));
    EXPECT_EQ(parsed.strokes, c.strokes);
  }
}

// Every name the notation knows, written out, with the key it stands for.
struct NameCase {
  const char* name;
  NamedKey key;
};

// Several names may share a key: BS and BKSP with BACKSPACE, DEL with DELETE, INS with INSERT.
// These 44 rows therefore cover 40 different keys, the number the test below expects, so a new key
// needs a row here and a higher number there.
const NameCase kKeyNames[] = {
    {"BACKSPACE", NamedKey::Backspace}, {"BS", NamedKey::Backspace},     {"BKSP", NamedKey::Backspace},
    {"BREAK", NamedKey::Break},         {"CAPSLOCK", NamedKey::CapsLock}, {"DELETE", NamedKey::Delete},
    {"DEL", NamedKey::Delete},          {"DOWN", NamedKey::Down},         {"END", NamedKey::End},
    {"ENTER", NamedKey::Enter},         {"ESC", NamedKey::Escape},        {"HELP", NamedKey::Help},
    {"HOME", NamedKey::Home},           {"INSERT", NamedKey::Insert},     {"INS", NamedKey::Insert},
    {"LEFT", NamedKey::Left},           {"NUMLOCK", NamedKey::NumLock},   {"PGDN", NamedKey::PageDown},
    {"PGUP", NamedKey::PageUp},         {"PRTSC", NamedKey::PrintScreen}, {"RIGHT", NamedKey::Right},
    {"SCROLLLOCK", NamedKey::ScrollLock}, {"TAB", NamedKey::Tab},         {"UP", NamedKey::Up},
    {"F1", NamedKey::F1},   {"F2", NamedKey::F2},   {"F3", NamedKey::F3},   {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},   {"F6", NamedKey::F6},   {"F7", NamedKey::F7},   {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},   {"F10", NamedKey::F10}, {"F11", NamedKey::F11}, {"F12", NamedKey::F12},
    {"F13", NamedKey::F13}, {"F14", NamedKey::F14}, {"F15", NamedKey::F15}, {"F16", NamedKey::F16},
    {"ADD", NamedKey::Add}, {"SUBTRACT", NamedKey::Subtract}, {"MULTIPLY", NamedKey::Multiply},
    {"DIVIDE", NamedKey::Divide},
};

std::string LowerCase(std::string text) {
  // Only A to Z change; digits stay, so "F10" becomes "f10".
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

TEST(KeySequence, EveryKeyNameIsKnownInBracesInAnyLetterCase) {
  std::set<NamedKey> named;
  for (const NameCase& c : kKeyNames) {
    named.insert(c.key);
    for (const std::string& name : {std::string(c.name), LowerCase(c.name)}) {
      // The Ctrl prefix also shows that a modifier reaches a key given by name, in either letter
      // case.
      const std::string sequence = "^{" + name + "}";
      SCOPED_TRACE(sequence);
      const ParsedSequence parsed = ParseKeySequence(sequence);
      ASSERT_TRUE(parsed.ok) << parsed.error;
      EXPECT_EQ(parsed.strokes, std::vector<KeyStroke>{Key(c.key, C)});
    }
  }
  EXPECT_EQ(named.size(), 40U);  // every named key has a name
}

// Prefixes are written in the order %, ^, + whatever order the bits were combined in, and a plain
// character gets no braces.
TEST(KeySequence, StrokesDescribeNamedKeysByTheirFirstName) {
  const std::vector<std::pair<KeyStroke, std::string>> cases = {
      {Key(NamedKey::Backspace), "{BACKSPACE}"},   {Key(NamedKey::Delete, S), "+{DELETE}"},
      {Key(NamedKey::PageDown, A | C), "%^{PGDN}"}, {Key(NamedKey::PageUp), "{PGUP}"},
      {Key(NamedKey::PrintScreen), "{PRTSC}"},     {Key(NamedKey::F16, A | C | S), "%^+{F16}"},
      {Ch(U'ｱ', S), "+ｱ"},
  };
  for (const auto& [stroke, described] : cases) EXPECT_EQ(DescribeStroke(stroke), described);
}

struct BadCase {
  std::string sequence;
  // The full Japanese text is compared, so a change of wording in the parser has to be made here
  // too.
  std::string reason;
};

TEST(KeySequence, MalformedSequencesAreRejectedWholeWithAReason) {
  // Positions count from 1, in characters for faults of notation and in bytes for broken UTF-8. A
  // wrong name or count is reported where it starts, not at its brace: in "abc{FOO}" the brace is
  // character 4 and the name 5. An unclosed group is reported at its own opening, so "x+(a(b)"
  // names character 3, as the inner group is closed. Text cut short in the middle of a character
  // is reported at that character's first byte, while "\xE3\x41\x81" is reported at byte 2, the
  // one that does not fit. The twenty-digit count is too large for 64 bits and must still be
  // refused, quoted as written.
  const std::vector<BadCase> cases = {
      {"{", "1 文字目の「{」が閉じていません。"},
      {"ab{LEFT", "3 文字目の「{」が閉じていません。"},
      {"{LEFT 3", "1 文字目の「{」が閉じていません。"},
      {"a}", "2 文字目の「}」に対応する「{」がありません。"},
      {"{}", "1 文字目の「{}」の中が空です。"},
      {"{}x}", "1 文字目の「{}」の中が空です。"},
      {"(", "1 文字目の「(」が閉じていません。"},
      {"x+(a(b)", "3 文字目の「(」が閉じていません。"},
      {"a)b", "2 文字目の「)」に対応する「(」がありません。"},
      {"(a))", "4 文字目の「)」に対応する「(」がありません。"},
      {"abc{FOO}", "5 文字目のｷｰ名「FOO」はありません。"},
      {"{F17}", "2 文字目のｷｰ名「F17」はありません。"},
      {"{ﾃﾝ}", "2 文字目のｷｰ名「ﾃﾝ」はありません。"},
      {"{ 3}", "2 文字目のｷｰ名「 3」はありません。"},
      {"{LEFT 1001}", "7 文字目の繰り返し回数「1001」が正しくありません (0 から 1000)。"},
      {"{LEFT 99999999999999999999}",
       "7 文字目の繰り返し回数「99999999999999999999」が正しくありません (0 から 1000)。"},
      {"{LEFT -1}", "7 文字目の繰り返し回数「-1」が正しくありません (0 から 1000)。"},
      {"{LEFT }", "7 文字目の繰り返し回数「」が正しくありません (0 から 1000)。"},
      {"{LEFT x}", "7 文字目の繰り返し回数「x」が正しくありません (0 から 1000)。"},
      {"{LEFT 4 2}", "7 文字目の繰り返し回数「4 2」が正しくありません (0 から 1000)。"},
      {"\xFF", "1 ﾊﾞｲﾄ目が UTF-8 として正しくありません。"},
      {"ab\x80", "3 ﾊﾞｲﾄ目が UTF-8 として正しくありません。"},
      {"a\xC3", "2 ﾊﾞｲﾄ目で UTF-8 が途切れています。"},
      {"\xE3\x81", "1 ﾊﾞｲﾄ目で UTF-8 が途切れています。"},
      {"\xE3\x41\x81", "2 ﾊﾞｲﾄ目が UTF-8 として正しくありません。"},
      {"\xC0\xAF", "1 ﾊﾞｲﾄ目が UTF-8 として正しくありません。"},          // overlong "/"
      {"\xED\xA0\x80", "1 ﾊﾞｲﾄ目が UTF-8 として正しくありません。"},      // a surrogate
      {"\xF4\x90\x80\x80", "1 ﾊﾞｲﾄ目が UTF-8 として正しくありません。"},  // above U+10FFFF
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE("sequence: " + c.sequence);
    const ParsedSequence parsed = ParseKeySequence(c.sequence);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(JapaneseText(parsed.error), c.reason);
    // Keys before the fault are dropped as well: "ab{LEFT" must not leave a and b behind.
    EXPECT_TRUE(parsed.strokes.empty()) << Describe(parsed.strokes);
  }
}

TEST(SendKeys, TypesParsedStrokesInOneSend) {
  RecordingKeySender sender;
  const SendResult result = SendKeys(sender, "%^+a{LEFT 2}");
  EXPECT_TRUE(result.ok);
  // This has to stop the test on a wrong count, since the next line reads the first send.
  ASSERT_EQ(sender.sends().size(), 1u);
  EXPECT_EQ(sender.sends()[0], (std::vector<KeyStroke>{Ch('a', S | C | A), Key(NamedKey::Left),
                                                       Key(NamedKey::Left)}));
}

TEST(SendKeys, NothingToTypeSucceedsWithoutTheSender) {
  for (const char* sequence : {"", "+", "%^+", "{h 0}", "()"}) {
    SCOPED_TRACE(sequence);
    RecordingKeySender sender;
    // The sender is set to fail, so a successful result means its answer played no part, and the
    // empty list of sends confirms it was not called.
    sender.FailWith("would fail");
    const SendResult result = SendKeys(sender, sequence);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(JapaneseText(result.reason), "");
    EXPECT_TRUE(sender.sends().empty());
  }
}

TEST(SendKeys, MalformedSequenceTypesNothingAndFails) {
  RecordingKeySender sender;
  // The a and b ahead of the unknown name are valid, yet they must not be typed, because the whole
  // text is parsed before anything is sent.
  const SendResult result = SendKeys(sender, "ab{NOPE}");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "4 文字目のｷｰ名「NOPE」はありません。");
  EXPECT_TRUE(sender.sends().empty());
}

TEST(SendKeys, SenderFailureIsPassedOn) {
  RecordingKeySender sender;
  sender.FailWith("no focused window");
  const SendResult result = SendKeys(sender, "e");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "no focused window");
  // The recording sender keeps the strokes of a failed send too, which proves the failure came
  // from a real attempt and not from the parser.
  EXPECT_EQ(sender.Typed(), "e");
}

}  // namespace
}  // namespace brellix
