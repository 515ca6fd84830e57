/*
 * Checks what a finished code types, first in international mode and then in wabun mode, against
 * tables written out by hand. The single-code tests hand one code to TranslateCode or
 * ApplyControlCode and compare the result. The flow tests run lists of steps on one modMorse,
 * because armed modifiers, the shift lock, the wabun mode and the kana typed last pass from step
 * to step through it. RunFlows does that work and also compares the status lines shown and the
 * modifiers left. Codes written with "." go through Code before they reach the engine.
 */
#include "engine/translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/wabun.h"
#include "morse_text.h"

namespace brellix {
namespace {

using test::Code;

// The code is in the "." and "-" notation, so it has to pass through Code before it can match an
// engine code. The built-in, wabun and fallback tables share this type, which lets one helper
// check both engine tables.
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

// Each row gets fresh data, so no modifier or mode can leak from one row into the next, and the
// modifiers must still be clear after the call. The size assertion comes first because a row lost
// from the table would otherwise just go untested.
TEST(BuiltInCodes, EachOfTheFortyNineCodesGivesItsKeySequence) {
  ASSERT_EQ(kExpectedBuiltIns.size(), 49u);
  for (const CodeCase& c : kExpectedBuiltIns) {
    SCOPED_TRACE(c.code);
    modMorse data;
    EXPECT_EQ(TranslateCode(data, Code(c.code)), c.sequence);
    EXPECT_EQ(data.modifiers, ModifierState{});
  }
}

// Every entry of the table is one of the expected ones, and its codes are distinct.
std::set<std::string> ExpectTableHoldsOnly(std::span<const BuiltInCode> table,
                                           const std::vector<CodeCase>& expected) {
  // A set, so that its size counts different codes rather than table entries.
  std::set<std::string> codes;
  for (const BuiltInCode& entry : table) {
    codes.insert(std::string(entry.code));
    bool listed = false;
    for (const CodeCase& c : expected) {
      // Code and sequence must match in the same row. An entry with a known code but another row's
      // sequence counts as unlisted.
      listed = listed || (Code(c.code) == entry.code && c.sequence == entry.keySequence);
    }
    EXPECT_TRUE(listed) << entry.code << " -> " << entry.keySequence;
  }
  // This catches missing entries, which the loop can't see. The loop ties the table's codes to
  // expected rows, so with distinct expected codes equal sizes mean that none is absent: a table
  // without "z" would give 48 against 49.
  EXPECT_EQ(codes.size(), expected.size());
  return codes;
}

// The helper compares only with the size of the list it is given; the 49 here also pins that size,
// so dropping the same row from both tables still fails.
TEST(BuiltInCodes, TableHoldsExactlyTheExpectedDistinctEntries) {
  EXPECT_EQ(ExpectTableHoldsOnly(BuiltInCodes(), kExpectedBuiltIns).size(), 49u);
}

TEST(BuiltInCodes, NearMissesGiveTheEmptySequence) {
  // Seven and nine tons lie on either side of the eight that give {BACKSPACE}, so a match by
  // prefix or by minimum length would show. "..--" and "-.-.-" are codes of the wabun table, which
  // must not be consulted before DO.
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
  // The letter goes in without Code, so the engine sees a character that is neither sign. It must
  // come back as no match, not as the letter itself.
  EXPECT_EQ(TranslateCode(data, "a"), "") << "only tons and toos make codes";
}

// One call of either operation and what it must return.
struct Step {
  // True sends the code to ApplyControlCode, which the case names call the Extended source; false
  // sends it to TranslateCode, the Input source.
  bool control;
  const char* code;
  // RunFlows looks only at the result belonging to the chosen operation, so the other one keeps a
  // filler value.
  std::string sequence;     // TranslateCode's result
  std::int16_t request = 0;  // ApplyControlCode's result
};
// A request of 0 is the normal outcome, for known and unknown control codes alike. The cases
// expect 1 only for ".", the sending on/off request.
Step Ctl(const char* code, std::int16_t request = 0) { return {true, code, "", request}; }
Step Chr(const char* code, std::string sequence) { return {false, code, std::move(sequence), 0}; }

// The steps of a case depend on their order, since each starts from the state the one before it
// left. The custom table is blank unless a case gives its own.
struct FlowCase {
  const char* name;
  std::vector<Step> steps;
  // Even a step that changes nothing needs its entry here, often a repeat of the line before or an
  // empty string.
  std::vector<std::string> statusLines;  // one per step, in order
  ModifierState after;
  CustomCodeTable custom = CustomCodeTable::Blank();
};

// Runs each case's steps on fresh data, checking every result, the status lines
// shown and the modifiers left.
void RunFlows(const std::vector<FlowCase>& cases) {
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    modMorse data;
    data.customCodes = c.custom;
    std::vector<std::string> shown;
    // The receiver holds a reference to the local list, so it is good only within this round of
    // the loop. Lines are kept as Japanese text, the form in which the cases write them.
    data.showStatus = [&shown](const Reason& line) { shown.push_back(JapaneseText(line)); };
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.code);
      if (step.control) {
        EXPECT_EQ(ApplyControlCode(data, Code(step.code)), step.request);
      } else {
        EXPECT_EQ(TranslateCode(data, Code(step.code)), step.sequence);
      }
    }
    // Comparing the whole list after the last step also fails when a step shows no line or shows
    // two, which a check of the last line alone would miss.
    EXPECT_EQ(shown, c.statusLines);
    EXPECT_EQ(data.modifiers, c.after);
  }
}

constexpr ModifierState kNothingArmed{};
// The fields run shift once, shift lock, Ctrl, Alt. The lock is the one that survives a typed
// character; the other three are used up by it.
constexpr ModifierState kLockOnly{false, true, false, false};
constexpr ModifierState kCtrlOnly{false, false, true, false};

// Prefixes come out as % ^ +, the reverse of the Shift, Ctrl, Alt order in the status line. With
// Ctrl and the lock on, "-.--." gives "^+{(}" and the line drops from "Shift Ctrl " to "Shift ",
// because only Ctrl is spent. An unknown code spends armed modifiers too and returns their
// prefixes alone.
TEST(ModifierFlows, StepsGiveTheirResultsAndStatusLines) {
  // The first list holds codes and the second their texts, paired by index. The entry for ".-"
  // sits at index 1, so the lookup has to go past the first slot to find "XY".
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
  RunFlows(cases);
}

// Shift once and shift lock share one piece, so having both on still shows a single "Shift ". As
// every piece ends in a blank, 和文 can follow directly, without a separator of its own.
TEST(StatusLine, PiecesKeepTheirOrderAndTrailingBlanksAndWabunComesLast) {
  struct Case {
    ModifierState state;
    const char* line;
    const char* wabunLine;
  };
  const std::vector<Case> cases = {
      {{false, false, false, false}, "", "和文"},
      {{true, false, false, false}, "Shift ", "Shift 和文"},
      {{false, true, false, false}, "Shift ", "Shift 和文"},
      {{true, true, false, false}, "Shift ", "Shift 和文"},
      {{false, false, true, false}, "Ctrl ", "Ctrl 和文"},
      {{false, false, false, true}, "Alt ", "Alt 和文"},
      {{true, false, true, false}, "Shift Ctrl ", "Shift Ctrl 和文"},
      {{false, false, true, true}, "Ctrl Alt ", "Ctrl Alt 和文"},
      {{false, true, false, true}, "Shift Alt ", "Shift Alt 和文"},
      {{true, false, true, true}, "Shift Ctrl Alt ", "Shift Ctrl Alt 和文"},
      {{true, true, true, true}, "Shift Ctrl Alt ", "Shift Ctrl Alt 和文"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JapaneseText(StatusLine(c.state)), c.line);
    EXPECT_EQ(JapaneseText(StatusLine(c.state, true)), c.wabunLine);
  }
}

// No showStatus is set here, so neither operation may rely on having one. The armed shift must
// still carry over to the next code, giving "+t".
TEST(ModifierFlows, WorkWithoutAStatusReceiver) {
  modMorse data;
  EXPECT_EQ(ApplyControlCode(data, Code("...")), 0);
  EXPECT_EQ(TranslateCode(data, Code("-")), "+t");
}

// The wabun table of the radio station operating rules, written out here again
// from the rules, in gojuon order, apart from the engine's own: each kana, the
// marks and the signs, with what wabun mode types for them.
const std::vector<CodeCase> kExpectedWabun = {
    {"--.--", "あ"},  {".-", "い"},     {"..-", "う"},    {"-.---", "え"},  {".-...", "お"},
    {".-..", "か"},   {"-.-..", "き"},  {"...-", "く"},   {"-.--", "け"},   {"----", "こ"},
    {"-.-.-", "さ"},  {"--.-.", "し"},  {"---.-", "す"},  {".---.", "せ"},  {"---.", "そ"},
    {"-.", "た"},     {"..-.", "ち"},   {".--.", "つ"},   {".-.--", "て"},  {"..-..", "と"},
    {".-.", "な"},    {"-.-.", "に"},   {"....", "ぬ"},   {"--.-", "ね"},   {"..--", "の"},
    {"-...", "は"},   {"--..-", "ひ"},  {"--..", "ふ"},   {".", "へ"},      {"-..", "ほ"},
    {"-..-", "ま"},   {"..-.-", "み"},  {"-", "む"},      {"-...-", "め"},  {"-..-.", "も"},
    {".--", "や"},    {"-..--", "ゆ"},  {"--", "よ"},
    {"...", "ら"},    {"--.", "り"},    {"-.--.", "る"},  {"---", "れ"},    {".-.-", "ろ"},
    {"-.-", "わ"},    {".-..-", "ゐ"},  {".--..", "ゑ"},  {".---", "を"},   {".-.-.", "ん"},
    {"..", "゛"},                        // 濁点, the voiced mark
    {"..--.", "゜"},                     // 半濁点, the semi-voiced mark
    {".--.-", "ー"},                     // 長音, the long-vowel mark
    {".-.-.-", "、"},                    // 区切点
    {".-.-..", "~"},                     // 段落, a new paragraph: Enter
    {"-.--.-", "（"},                    // 括弧, opening
    {".-..-.", "）"},                    // 括弧, closing
};

// DO turns wabun mode on and SN turns it off, through either operation. They differ in what
// happens to armed modifiers: ApplyControlCode keeps them, while TranslateCode uses them up and
// returns their prefixes, such as "^" for Ctrl.
const char* const kDo = "-..---";
const char* const kSn = "...-.";

// Fresh data for every row also means that no kana precedes the marks, so ".." and "..--." type
// the bare mark. Run on shared data, a mark could join the kana of the row before and return
// {BACKSPACE} with the joined kana.
TEST(WabunCodes, EveryCodeOfTheTableTypesItsCharacterInWabunMode) {
  ASSERT_EQ(kExpectedWabun.size(), 55u);
  for (const CodeCase& c : kExpectedWabun) {
    SCOPED_TRACE(c.code);
    modMorse data;
    ApplyControlCode(data, Code(kDo));
    EXPECT_EQ(TranslateCode(data, Code(c.code)), c.sequence);
    EXPECT_EQ(data.modifiers, ModifierState{});
    EXPECT_TRUE(data.mode.wabun);
  }
}

TEST(WabunCodes, TableHoldsExactlyTheExpectedDistinctEntries) {
  // The helper returns the set of codes so that it can be searched for DO and SN. Each count is 0
  // or 1, so a sum of 0 means that neither is in the table.
  const std::set<std::string> codes = ExpectTableHoldsOnly(WabunCodes(), kExpectedWabun);
  EXPECT_EQ(codes.size(), 55u);
  EXPECT_EQ(codes.count(Code(kDo)) + codes.count(Code(kSn)), 0u) << "DO and SN are no wabun codes";
}

// The 16 codes of the built-in table that the wabun table does not hold type
// what they always type; every other built-in code is a wabun code ("/" is も,
// "=" is め, "+" is ん, "(" is る, ")" is （, the full stop 、).
TEST(WabunCodes, CodesTheWabunTableLacksFallBackToTheBuiltInTable) {
  const std::vector<CodeCase> fallBack = {
      {".----", "1"},   {"..---", "2"},  {"...--", "3"},  {"....-", "4"},  {".....", "5"},
      {"-....", "6"},   {"--...", "7"},  {"---..", "8"},  {"----.", "9"},  {"-----", "0"},
      {"-....-", "-"},  {".----.", ";"}, {"--..--", ","}, {"---...", ":"}, {"..--..", "?"},
      {"........", "{BACKSPACE}"},
  };
  ASSERT_EQ(fallBack.size(), 16u);
  std::set<std::string> fallingBack;
  for (const CodeCase& c : fallBack) {
    SCOPED_TRACE(c.code);
    fallingBack.insert(Code(c.code));
    modMorse data;
    // DO goes through TranslateCode here, whereas the test of the whole wabun table sends it
    // through ApplyControlCode, so both ways in are followed by a lookup.
    TranslateCode(data, Code(kDo));
    EXPECT_EQ(TranslateCode(data, Code(c.code)), c.sequence);
    EXPECT_TRUE(data.mode.wabun);
  }
  for (const CodeCase& c : kExpectedBuiltIns) {
    const bool wabun = std::any_of(kExpectedWabun.begin(), kExpectedWabun.end(),
                                   [&](const CodeCase& w) { return std::string(w.code) == c.code; });
    // Comparing two booleans for inequality demands exactly one of them: a built-in code is either
    // in the wabun table or among the 16 above. ".-" is い and not in the list; ".----" is in the
    // list and no kana. That leaves 33 of the 49 codes with a wabun meaning.
    EXPECT_NE(wabun, fallingBack.count(Code(c.code)) == 1) << c.code;
  }
}

// One modMorse serves all rows, so the mode must stay international throughout, not only for the
// first code after SN.
TEST(WabunCodes, AfterDoAndSnEveryBuiltInCodeIsAsBefore) {
  modMorse data;
  ApplyControlCode(data, Code(kDo));
  TranslateCode(data, Code(".-.."));  // か
  ApplyControlCode(data, Code(kSn));
  for (const CodeCase& c : kExpectedBuiltIns) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TranslateCode(data, Code(c.code)), c.sequence);
  }
  EXPECT_EQ(TranslateCode(data, Code("..")), "i") << "no kana before, no mark";
}

// A mark joins only a kana typed in the step just before: か then ".." gives {BACKSPACE}が, which
// deletes the plain kana and types the voiced one. A control code, digit, custom text or unknown
// code in between leaves the mark to stand alone, as does a one-shot modifier on the kana. The
// shift lock is different: it adds no + to a kana and doesn't stop the mark, yet a digit under it
// still becomes "+1".
TEST(WabunFlows, StepsGiveTheirResultsAndStatusLines) {
  const std::string w = "和文";
  // This custom text is the same character as the kana, which shows that a mark depends on how か
  // was typed and not on the text returned.
  const CustomCodeTable customKa{{Code("-.-.-.")}, {"か"}};
  const std::vector<FlowCase> cases = {
      {"DO and SN on the Extended source", {Ctl(kDo), Chr(".-", "い"), Ctl(kSn), Chr(".-", "a")},
       {w, w, "", ""}, kNothingArmed},
      {"DO and SN on the Input source", {Chr(kDo, ""), Chr(".-", "い"), Chr(kSn, ""), Chr(".-", "a")},
       {w, w, "", ""}, kNothingArmed},
      {"DO twice stays in wabun, SN in international mode changes nothing",
       {Chr(kSn, ""), Chr(kDo, ""), Ctl(kDo), Chr("-...", "は")}, {"", w, w, w}, kNothingArmed},
      {"DO and SN keep armed modifiers on the Extended source",
       {Ctl("-.-."), Ctl(kDo), Chr(".-..", "^か")}, {"Ctrl ", "Ctrl " + w, w}, kNothingArmed},
      {"DO on the Input source uses them up as an unknown code does",
       {Ctl("-.-."), Chr(kDo, "^"), Chr(".-..", "か")}, {"Ctrl ", w, w}, kNothingArmed},
      {"voiced ka", {Ctl(kDo), Chr(".-..", "か"), Chr("..", "{BACKSPACE}が")}, {w, w, w}, kNothingArmed},
      {"semi-voiced ha", {Ctl(kDo), Chr("-...", "は"), Chr("..--.", "{BACKSPACE}ぱ")}, {w, w, w},
       kNothingArmed},
      {"voiced u", {Ctl(kDo), Chr("..-", "う"), Chr("..", "{BACKSPACE}ゔ")}, {w, w, w}, kNothingArmed},
      {"a takes no mark", {Ctl(kDo), Chr("--.--", "あ"), Chr("..", "゛")}, {w, w, w}, kNothingArmed},
      {"ka takes no semi-voiced mark", {Ctl(kDo), Chr(".-..", "か"), Chr("..--.", "゜")}, {w, w, w},
       kNothingArmed},
      {"a second mark joins nothing", {Ctl(kDo), Chr("--..", "ふ"), Chr("..", "{BACKSPACE}ぶ"),
        Chr("..--.", "゜"), Chr("..", "゛")}, {w, w, w, w, w}, kNothingArmed},
      {"a mark after a custom text", {Ctl(kDo), Chr("-.-.-.", "か"), Chr("..", "゛")}, {w, w, w},
       kNothingArmed, customKa},
      {"a mark after a control code", {Ctl(kDo), Chr(".-..", "か"), Ctl(".-.."), Chr("..", "゛")},
       {w, w, "Shift " + w, "Shift " + w}, kLockOnly},
      {"a mark after the sending on/off request", {Ctl(kDo), Chr(".-..", "か"), Ctl(".", 1), Chr("..", "゛")},
       {w, w, w, w}, kNothingArmed},
      {"a mark after Backspace", {Ctl(kDo), Chr(".-..", "か"), Chr("........", "{BACKSPACE}"),
        Chr("..", "゛")}, {w, w, w, w}, kNothingArmed},
      {"a mark after an unknown code", {Ctl(kDo), Chr(".-..", "か"), Chr("......", ""), Chr("..", "゛")},
       {w, w, w, w}, kNothingArmed},
      {"a mark after a digit", {Ctl(kDo), Chr(".-..", "か"), Chr(".----", "1"), Chr("..", "゛")},
       {w, w, w, w}, kNothingArmed},
      {"a mark after DO", {Ctl(kDo), Chr(".-..", "か"), Chr(kDo, ""), Chr("..", "゛")}, {w, w, w, w},
       kNothingArmed},
      {"armed modifiers go before kana", {Ctl(kDo), Ctl("..."), Ctl("-.-."), Ctl(".-"), Chr(".-..", "%^+か"),
        Chr(".-..", "か")}, {w, "Shift " + w, "Shift Ctrl " + w, "Shift Ctrl Alt " + w, w, w}, kNothingArmed},
      {"a kana typed with a modifier takes no mark", {Ctl(kDo), Ctl(".-"), Chr(".-..", "%か"),
        Chr("..", "゛")}, {w, "Alt " + w, w, w}, kNothingArmed},
      {"the shift lock does not change kana, nor stop a mark",
       {Ctl(kDo), Ctl(".-.."), Chr(".-..", "か"), Chr("..", "{BACKSPACE}が"), Chr(".----", "+1")},
       {w, "Shift " + w, "Shift " + w, "Shift " + w, "Shift " + w}, kLockOnly},
      {"shift armed under the lock shifts a kana once",
       {Ctl(kDo), Ctl(".-.."), Ctl("..."), Chr(".-..", "+か"), Chr(".-..", "か")},
       {w, "Shift " + w, "Shift " + w, "Shift " + w, "Shift " + w}, kLockOnly},
      {"a custom code equal to DO is a custom code", {Chr(kDo, "DO!"), Chr(".-", "a"), Ctl(kDo), Chr(".-", "い")},
       {"", "", w, w}, kNothingArmed, CustomCodeTable{{Code(kDo)}, {"DO!"}}},
      {"a custom code equal to a kana wins in wabun mode", {Ctl(kDo), Chr(".-", "XY"), Chr("..", "゛")},
       {w, w, w}, kNothingArmed, CustomCodeTable{{Code(".-")}, {"XY"}}},
  };
  RunFlows(cases);
}

TEST(KeyingMode, ResetLeavesWabunAndShowsTheLineOnlyWhenItWasOn) {
  modMorse data;
  std::vector<std::string> shown;
  data.showStatus = [&shown](const Reason& line) { shown.push_back(JapaneseText(line)); };
  // In international mode the reset has nothing to leave, so it must not call the receiver, even
  // though one is set.
  ResetKeyingMode(data);
  EXPECT_TRUE(shown.empty()) << "international mode: nothing to show";
  ApplyControlCode(data, Code("-.-."));
  ApplyControlCode(data, Code(kDo));
  TranslateCode(data, Code(".-.."));
  // The か above used up the first Ctrl, so it is armed again here. The reset then meets wabun mode
  // and an armed modifier together and must clear only the mode.
  ApplyControlCode(data, Code("-.-."));
  ResetKeyingMode(data);
  // There are five lines for the five calls after the first reset. The last one, "Ctrl ", comes
  // from the second reset and is the line before it without 和文.
  EXPECT_EQ(shown, (std::vector<std::string>{"Ctrl ", "Ctrl 和文", "和文", "Ctrl 和文", "Ctrl "}));
  EXPECT_FALSE(data.mode.wabun);
  EXPECT_EQ(data.mode.kanaBefore, "");
  EXPECT_TRUE(data.modifiers.CtrlOnce) << "armed modifiers outlive the end of keying";
}

}  // namespace
}  // namespace brellix
