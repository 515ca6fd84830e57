// The line of what was typed: how each stroke shows, in order, the oldest dropped.
#include "engine/typed_line.h"

#include <gtest/gtest.h>

#include "engine/key_sequence.h"

namespace brellix {
namespace {

std::vector<KeyStroke> Strokes(std::string_view sequence) {
  ParsedSequence parsed = ParseKeySequence(sequence);
  EXPECT_TRUE(parsed.ok) << sequence;
  return parsed.strokes;
}

struct ShownCase {
  const char* sequence;
  const char* shown;
};

TEST(TypedLine, EachStrokeShowsAsItsCharacterOrByName) {
  const ShownCase cases[] = {
      {"sos", "sos"},
      {"あいう", "あいう"},
      {"ｱｲｳﾞ", "ｱｲｳﾞ"},
      {"\xF0\xA0\xAE\xB7", "\xF0\xA0\xAE\xB7"},  // beyond the BMP, a surrogate pair on Windows
      {"{+}{^}{%}{~}{(}", "+^%~("},
      {"{ }a", " a"},
      {"~", "{ENTER}"},
      {"a\r\nb", "a{ENTER}b"},
      {"a\rb\nc", "a{ENTER}b{ENTER}c"},
      {"\t", "{TAB}"},
      {"\x07", "{U+0007}"},
      {"{BS}{DEL}{f12}", "{BACKSPACE}{DELETE}{F12}"},
      {"+a", "{Shift+a}"},
      {"^c", "{Ctrl+c}"},
      {"%f", "{Alt+f}"},
      {"%^+{LEFT}", "{Ctrl+Alt+Shift+LEFT}"},
      {"^~", "{Ctrl+ENTER}"},
      {"+(ab)", "{Shift+a}{Shift+b}"},
  };
  for (const auto& c : cases) {
    TypedLine line;
    line.Add(Strokes(c.sequence));
    EXPECT_EQ(line.Text(), c.shown) << c.sequence;
  }
}

TEST(TypedLine, SendsFollowInOrderAndOnlyTheLastOnesAreKept) {
  TypedLine line;
  EXPECT_EQ(line.Text(), "");
  line.Add(Strokes("sos"));
  line.Add(Strokes("こんにちは"));
  line.Add(Strokes("{ENTER}"));
  EXPECT_EQ(line.Text(), "sosこんにちは{ENTER}");

  line.Add(Strokes(std::string(kTypedLineLength - 1, 'x')));
  std::string kept = line.Text();
  EXPECT_EQ(kept, "{ENTER}" + std::string(kTypedLineLength - 1, 'x'));
  line.Clear();
  EXPECT_EQ(line.Text(), "");
}

}  // namespace
}  // namespace brellix
