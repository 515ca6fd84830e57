#include "engine/translation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "morse_text.h"

namespace brellix {
namespace {

using test::Code;

struct CodeCase {
  const char* code;
  const char* sequence;
};

// Written out independently of the engine's own table.
const std::vector<CodeCase> kExpectedBuiltIns = {
    {".-", "a"},       {"-...", "b"},     {"-.-.", "c"},      {"-..", "d"},      {".", "e"},
    {"..-.", "f"},     {"--.", "g"},      {"....", "h"},      {"..", "i"},       {".---", "j"},
    {"-.-", "k"},      {".-..", "l"},     {"--", "m"},        {"-.", "n"},       {"---", "o"},
    {".--.", "p"},     {"--.-", "q"},     {".-.", "r"},       {"...", "s"},      {"-", "t"},
    {"..-", "u"},      {"...-", "v"},     {".--", "w"},       {"-..-", "x"},     {"-.--", "y"},
    {"--..", "z"},     {".----", "1"},    {"..---", "2"},     {"...--", "3"},    {"....-", "4"},
    {".....", "5"},    {"-....", "6"},    {"--...", "7"},     {"---..", "8"},    {"----.", "9"},
    {"-----", "0"},    {".-.-.", "{+}"},  {"-....-", "-"},    {"-..-.", "/"},    {"-...-", "="},
    {"-.--.", "{(}"},  {"-.--.-", "{)}"}, {".----.", ";"},    {".-..-.", "\""},  {"--..--", ","},
    {".-.-.-", "."},   {"---...", ":"},   {"..--..", "?"},    {"........", "{BACKSPACE}"},
};

TEST(BuiltInCodes, EachOfTheFortyNineCodesGivesItsKeySequence) {
  ASSERT_EQ(kExpectedBuiltIns.size(), 49u);
  for (const CodeCase& c : kExpectedBuiltIns) {
    SCOPED_TRACE(c.code);
    modMorse data;
    EXPECT_EQ(TranslateCode(data, Code(c.code)), c.sequence);
    EXPECT_EQ(data.modifiers, ModifierState{});
  }
}

TEST(BuiltInCodes, TableHoldsExactlyTheExpectedDistinctEntries) {
  std::set<std::string> codes;
  for (const BuiltInCode& entry : BuiltInCodes()) {
    codes.insert(std::string(entry.code));
    bool listed = false;
    for (const CodeCase& c : kExpectedBuiltIns) {
      listed = listed || (Code(c.code) == entry.code && c.sequence == entry.keySequence);
    }
    EXPECT_TRUE(listed) << entry.code << " -> " << entry.keySequence;
  }
  EXPECT_EQ(codes.size(), 49u);
}

TEST(BuiltInCodes, NearMissesGiveTheEmptySequence) {
  const std::vector<const char*> misses = {
      ".......",    // seven tons
      ".........",  // nine tons
      ".--.-.",     // the commercial at is not in the table
      "-.-.-.",     // nor the semicolon's own code
      "..--",       "------", "-.-.-",
  };
  for (const char* code : misses) {
    SCOPED_TRACE(code);
    modMorse data;
    EXPECT_EQ(TranslateCode(data, Code(code)), "");
  }
  modMorse data;
  EXPECT_EQ(TranslateCode(data, Code(".----.")), ";") << "the apostrophe's code types ';'";
  EXPECT_EQ(TranslateCode(data, "a"), "") << "only tons and toos make codes";
}

// One call of either operation and what it must return.
struct Step {
  bool control;
  const char* code;
  std::string sequence;     // TranslateCode's result
  std::int16_t request = 0;  // ApplyControlCode's result
};
Step Ctl(const char* code, std::int16_t request = 0) { return {true, code, "", request}; }
Step Chr(const char* code, std::string sequence) { return {false, code, std::move(sequence), 0}; }

struct FlowCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> statusLines;  // one per step, in order
  ModifierState after;
  CustomCodeTable custom = CustomCodeTable::Blank();
};

constexpr ModifierState kNothingArmed{};
constexpr ModifierState kLockOnly{false, true, false, false};
constexpr ModifierState kCtrlOnly{false, false, true, false};

TEST(ModifierFlows, StepsGiveTheirResultsAndStatusLines) {
  const CustomCodeTable customA{{"", Code(".-")}, {"", "XY"}};
  const std::vector<FlowCase> cases = {
      {"one code, two meanings", {Chr(".", "e"), Ctl(".", 1), Chr(".-", "a"), Chr("-.-.", "c")},
       {"", "", "", ""}, kNothingArmed},
      {"control codes that are letters arm",
       {Ctl(".-"), Ctl("-.-."), Ctl("...")},
       {"Alt ", "Ctrl Alt ", "Shift Ctrl Alt "},
       {true, false, true, true}},
      {"unknown control code changes nothing", {Ctl("-.-."), Ctl("--.--"), Ctl("-")},
       {"Ctrl ", "Ctrl ", "Ctrl "}, kCtrlOnly},
      {"shift lock gives one + per character", {Ctl(".-.."), Chr(".-", "+a"), Chr("-", "+t")},
       {"Shift ", "Shift ", "Shift "}, kLockOnly},
      {"shift lock and shift once give one +", {Ctl(".-.."), Ctl("..."), Chr(".-", "+a")},
       {"Shift ", "Shift ", "Shift "}, kLockOnly},
      {"ctrl and shift lock before a braced key", {Ctl("-.-."), Ctl(".-.."), Chr("-.--.", "^+{(}")},
       {"Ctrl ", "Shift Ctrl ", "Shift "}, kLockOnly},
      {"all three in the order % ^ +", {Ctl("..."), Ctl("-.-."), Ctl(".-"), Chr(".-", "%^+a")},
       {"Shift ", "Shift Ctrl ", "Shift Ctrl Alt ", ""}, kNothingArmed},
      {"one-shot flags are set, not toggled", {Ctl("..."), Ctl("..."), Ctl(".-"), Ctl(".-"),
        Chr(".-", "%+a"), Chr(".-", "a")},
       {"Shift ", "Shift ", "Shift Alt ", "Shift Alt ", "", ""}, kNothingArmed},
      {"shift lock twice is off again", {Ctl(".-.."), Ctl(".-.."), Chr(".-", "a")},
       {"Shift ", "", ""}, kNothingArmed},
      {"armed ctrl before an unknown code gives ^ alone", {Ctl("-.-."), Chr("..--", "^")},
       {"Ctrl ", ""}, kNothingArmed},
      {"shift lock before an unknown code gives + alone", {Ctl(".-.."), Chr("..--", "+")},
       {"Shift ", "Shift "}, kLockOnly},
      {"custom code wins and consumes ctrl without prefix", {Ctl("-.-."), Chr(".-", "XY"), Chr("-", "t")},
       {"Ctrl ", "", ""}, kNothingArmed, customA},
      {"custom code leaves the shift lock on", {Ctl(".-.."), Chr(".-", "XY"), Chr("-", "+t")},
       {"Shift ", "Shift ", "Shift "}, kLockOnly, customA},
      {"lower custom index wins", {Chr("-", "first")}, {""}, kNothingArmed,
       CustomCodeTable{{Code("-"), Code("-")}, {"first", "second"}}},
      {"custom text is returned as stored", {Chr("..", "{ENTER}+x ｱ")}, {""}, kNothingArmed,
       CustomCodeTable{{Code("..")}, {"{ENTER}+x ｱ"}}},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    modMorse data;
    data.customCodes = c.custom;
    std::vector<std::string> shown;
    data.showStatus = [&shown](const std::string& line) { shown.push_back(line); };
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.code);
      if (step.control) {
        EXPECT_EQ(ApplyControlCode(data, Code(step.code)), step.request);
      } else {
        EXPECT_EQ(TranslateCode(data, Code(step.code)), step.sequence);
      }
    }
    EXPECT_EQ(shown, c.statusLines);
    EXPECT_EQ(data.modifiers, c.after);
  }
}

TEST(StatusLine, PiecesKeepTheirOrderAndTrailingBlanks) {
  struct Case {
    ModifierState state;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{false, false, false, false}, ""},
      {{true, false, false, false}, "Shift "},
      {{false, true, false, false}, "Shift "},
      {{true, true, false, false}, "Shift "},
      {{false, false, true, false}, "Ctrl "},
      {{false, false, false, true}, "Alt "},
      {{false, false, true, true}, "Ctrl Alt "},
      {{false, true, false, true}, "Shift Alt "},
      {{true, false, true, true}, "Shift Ctrl Alt "},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusLine(c.state), c.line);
}

TEST(ModifierFlows, WorkWithoutAStatusReceiver) {
  modMorse data;
  EXPECT_EQ(ApplyControlCode(data, Code("...")), 0);
  EXPECT_EQ(TranslateCode(data, Code("-")), "+t");
}

}  // namespace
}  // namespace brellix
