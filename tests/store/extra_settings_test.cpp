/*
 * Checks the whole life of brellix.ini: parsing its text, loading it from a file system, reporting
 * lines that are not used, turning a record back into bytes and writing it to the folder. The
 * parsed record carries the raw lines beside the values, and that is what lets a save change one
 * value and return the user's other text untouched. A bad value has two outcomes: in the timing
 * and feedback settings it makes the whole file unused, while in the keying settings it costs only
 * its own line. Writing looks at the file as it is at that moment, so edits made since loading
 * count. Most tests use a fake file system; one replaces a file on a real disk.
 */
#include "store/extra_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_file_system.h"
#include "store_test_support.h"

namespace brellix {
namespace {

using testing::Bytes;

// Ends in a slash, as the folder given to WriteExtraSettings does throughout these tests; kPath is
// this folder with the file name added.
constexpr char kFolder[] = "/opt/brellix/";
constexpr char kPath[] = "/opt/brellix/brellix.ini";

// A char pointer passed here is read up to its first NUL, so a file that contains one has to be
// built as Bytes directly.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Adds no separators, because each parsed line keeps its own ending. A lost or altered CR, LF or
// missing final newline therefore shows in the joined text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

TEST(ParseExtraSettings, ReadsTheSettingsKeepsEveryLineAndRefusesDamage) {
  struct Case {
    const char* text;
    bool damaged;
    bool adaptive;
  };
  // A name must match in full, so AdaptiveTimingX is just an unknown line and is kept. One CR
  // before the LF, or at the end of the file, belongs to the line ending; a second one becomes
  // part of the value, and "1\r" is neither 0 nor 1. A repeated setting, a line without an equals
  // sign and an empty name are damage as well.
  const std::vector<Case> cases = {
      {"", false, false},
      {"AdaptiveTiming=1\n", false, true},
      {"# comment\r\n\r\nAdaptiveTiming=0\r\n", false, false},
      {"Sound=beep\nAdaptiveTiming=1\nCodeSet=wabun", false, true},
      {"AdaptiveTiming=1\r", false, true},
      {"#AdaptiveTiming=1\n", false, false},
      {"AdaptiveTimingX=1\n", false, false},
      {"AdaptiveTiming=yes\n", true, false},
      {"AdaptiveTiming=1\r\r\n", true, false},
      {"AdaptiveTiming=1\nAdaptiveTiming=0\n", true, false},
      {"just words\n", true, false},
      {"=1\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ExtraSettings> parsed = ParseExtraSettings(Of(c.text));
    ASSERT_EQ(!parsed, c.damaged);
    // A damaged text has no record, so the checks below, which look into it, must not run.
    if (!parsed) continue;
    EXPECT_EQ(parsed->AdaptiveTiming, c.adaptive);
    EXPECT_EQ(Joined(parsed->lines), c.text) << "the lines are the file";
    // Only the value is compared, not the bytes, since an empty text is written with a heading
    // line that it did not have.
    EXPECT_EQ(ParseExtraSettings(ExtraSettingsFileBytes(*parsed))->AdaptiveTiming, c.adaptive)
        << "what is written reads back";
  }
  EXPECT_FALSE(ParseExtraSettings(Bytes{'A', '=', '1', 0, '\n'})) << "a NUL byte is no text";
}

// The feedback settings: each value read, and out of its range or no plain
// number it makes the file damaged, like an AdaptiveTiming other than 0 or 1.
TEST(ParseExtraSettings, ReadsTheFeedbackSettingsWithinTheirRanges) {
  struct Case {
    const char* text;
    std::optional<ExtraSettings> expected;  // nothing: damaged
  };
  // Takes the lines from the parser itself, so that comparing whole records tests the values
  // alone; the lines have their own check in the test above. If the text is wrongly refused,
  // value_or supplies an empty record and the row fails in the comparison instead of reading an
  // empty optional.
  const auto Read = [](const char* text, ExtraSettings settings) {
    settings.lines = ParseExtraSettings(Of(text)).value_or(ExtraSettings{}).lines;
    return settings;
  };
  // Both ends of a range are valid: 400 and 1000 for the pitch, 0 and 100 for the volume, with
  // 399, 1001, 101 and -1 just outside. Only digits count as a number, so a sign, a space or
  // nothing at all is refused, while 0750 is read as decimal 750. The twenty nines do not fit into
  // 64 bits and must be refused, not wrapped round into the range.
  const std::vector<Case> cases = {
      {"", ExtraSettings{}},
      {"Sidetone=1\n", Read("Sidetone=1\n", {.Sidetone = true})},
      {"SidetonePitch=400\nSidetoneVolume=0\n",
       Read("SidetonePitch=400\nSidetoneVolume=0\n", {.SidetonePitch = 400, .SidetoneVolume = 0})},
      {"SidetonePitch=1000\r\nSidetoneVolume=100\r\n",
       Read("SidetonePitch=1000\r\nSidetoneVolume=100\r\n", {.SidetonePitch = 1000, .SidetoneVolume = 100})},
      {"SidetonePitch=0750\n", Read("SidetonePitch=0750\n", {.SidetonePitch = 750})},
      {"LetterSound=1\nTypedLine=1\nAdaptiveTiming=1\n",
       Read("LetterSound=1\nTypedLine=1\nAdaptiveTiming=1\n",
            {.AdaptiveTiming = true, .LetterSound = true, .TypedLine = true})},
      {"SidetoneX=9\nTypedLines=2\n", Read("SidetoneX=9\nTypedLines=2\n", {})},
      {"Sidetone=2\n", std::nullopt},
      {"SidetonePitch=399\n", std::nullopt},
      {"SidetonePitch=1001\n", std::nullopt},
      {"SidetonePitch=99999999999999999999\n", std::nullopt},
      {"SidetonePitch=+600\n", std::nullopt},
      {"SidetonePitch= 600\n", std::nullopt},
      {"SidetonePitch=\n", std::nullopt},
      {"SidetoneVolume=101\n", std::nullopt},
      {"SidetoneVolume=-1\n", std::nullopt},
      {"LetterSound=yes\n", std::nullopt},
      {"TypedLine=1\nTypedLine=1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Compares two optionals, so one line covers both kinds of row: a damaged text must give
    // nothing, and a good one must give an equal record.
    EXPECT_EQ(ParseExtraSettings(Of(c.text)), c.expected);
  }
}

// The keying settings: each value read; a value that is none of the setting's,
// or a second line of the setting, leaves that setting as it was (its default, or
// the first line's value) and is listed with what is used instead, while the
// rest of the file is used as usual.
TEST(ParseExtraSettings, ReadsTheKeyingSettingsAndListsTheLinesItDoesNotUse) {
  struct Case {
    const char* text;
    ExtraSettings expected;  // without the lines
  };
  // An unused line is listed with its number counted from 1, its text without the line ending, the
  // setting used instead, and whether an earlier line already named that setting. The first line
  // claims the setting even when its value is bad: after PaddleSpeed=4 the default 20 stays, and
  // the three lines below count as repeats. Values must match exactly, so Iambic-B and a left-ctrl
  // with a space before it are refused, though the latter happens to name the default.
  const std::vector<Case> cases = {
      {"KeyingMode=length\n", {}},
      {"KeyingMode=two-switches\nTonSwitch=click\nTooSwitch=shift\nEndSwitch=ctrl\n",
       {.Style = KeyingStyle::TwoSwitches, .TonSwitch = KeySwitch::Click, .TooSwitch = KeySwitch::Shift,
        .EndSwitch = KeySwitch::Ctrl}},
      {"KeyingMode=iambic-a\r\nTonSwitch=left-shift\r\nTooSwitch=right-shift\r\nPaddleSpeed=5\r\n",
       {.Style = KeyingStyle::IambicA, .TonSwitch = KeySwitch::LeftShift, .TooSwitch = KeySwitch::RightShift,
        .PaddleSpeed = 5}},
      {"KeyingMode=iambic-b\nTonSwitch=right-ctrl\nTooSwitch=left-ctrl\nEndSwitch=none\nPaddleSpeed=60",
       {.Style = KeyingStyle::IambicB, .TonSwitch = KeySwitch::RightCtrl, .TooSwitch = KeySwitch::LeftCtrl,
        .PaddleSpeed = 60}},
      {"TonSwitch=none\nPaddleSpeed=035\n", {.TonSwitch = KeySwitch::Unused, .PaddleSpeed = 35}},
      {"# KeyingMode=bogus\nKeyingModes=x\n", {}},
      {"KeyingMode=paddle\nAdaptiveTiming=1\n",
       {.AdaptiveTiming = true, .unusedLines = {{1, "KeyingMode=paddle", "KeyingMode=length", false}}}},
      {"Sidetone=1\r\nKeyingMode=Iambic-B\r\nTonSwitch= left-ctrl\r\nTooSwitch=right-ctrl \r\nEndSwitch=\r\n",
       {.Sidetone = true,
        .unusedLines = {{2, "KeyingMode=Iambic-B", "KeyingMode=length", false},
                        {3, "TonSwitch= left-ctrl", "TonSwitch=left-ctrl", false},
                        {4, "TooSwitch=right-ctrl ", "TooSwitch=right-ctrl", false},
                        {5, "EndSwitch=", "EndSwitch=none", false}}}},
      {"PaddleSpeed=4\nPaddleSpeed=61\nPaddleSpeed=+20\nPaddleSpeed=fast\n",
       {.unusedLines = {{1, "PaddleSpeed=4", "PaddleSpeed=20", false},
                        {2, "PaddleSpeed=61", "PaddleSpeed=20", true},
                        {3, "PaddleSpeed=+20", "PaddleSpeed=20", true},
                        {4, "PaddleSpeed=fast", "PaddleSpeed=20", true}}}},
      {"KeyingMode=iambic-a\nKeyingMode=iambic-b\n",
       {.Style = KeyingStyle::IambicA, .unusedLines = {{2, "KeyingMode=iambic-b", "KeyingMode=iambic-a", true}}}},
      {"EndSwitch=Ctrl\nEndSwitch=click\n",
       {.unusedLines = {{1, "EndSwitch=Ctrl", "EndSwitch=none", false},
                        {2, "EndSwitch=click", "EndSwitch=none", true}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ExtraSettings> parsed = ParseExtraSettings(Of(c.text));
    ASSERT_TRUE(parsed) << "the keying lines never make the file unused";
    ExtraSettings expected = c.expected;
    // Lines are taken over because the rows leave them out; the joined text below checks them
    // instead.
    expected.lines = parsed->lines;
    EXPECT_EQ(*parsed, expected);
    EXPECT_EQ(Joined(parsed->lines), c.text);
  }
  EXPECT_FALSE(ParseExtraSettings(Of("KeyingMode=paddle\nSidetone=2\n")))
      << "an older setting's bad value still makes the file unused";
}

// A save rewrites a keying line only when the setting now differs from what the
// line gives when read; a line not used gives the value used in its place, so it
// stays byte for byte until the user chooses another value for its setting.
TEST(ExtraSettingsFileBytes, KeepsTheKeyingLinesItDoesNotUseUntilTheirSettingChanges) {
  struct Case {
    const char* name;
    std::string text;
    // A plain function pointer, so the lambdas in the rows cannot capture; a change has only the
    // parsed record to work on.
    void (*change)(ExtraSettings&);
    std::string saved;
    std::vector<std::size_t> unusedAfter;  // the numbers of the lines not used when the saved file is read
  };
  // What counts is the value a line gives, not its text. EndSwitch=foot gives none, so choosing
  // none leaves it alone, and PaddleSpeed=025 gives 25 and stays. With PaddleSpeed lines of 25 and
  // 30, choosing 40 rewrites the first, which is the one in use, and the second stays as an unused
  // repeat. A setting without a line gets one only when it differs from its default, so the row
  // with three changes gains three lines, in the settings' fixed order and not at the place of a
  // related line.
  const std::vector<Case> cases = {
      {"a bad value kept while its setting is not changed", "KeyingMode=paddle\r\nTonSwitch=LEFT-CTRL\r\n",
       [](ExtraSettings& s) { s.AdaptiveTiming = true; },
       "KeyingMode=paddle\r\nTonSwitch=LEFT-CTRL\r\nAdaptiveTiming=1\r\n", {1, 2}},
      {"a bad value replaced by the value chosen", "# mine\nKeyingMode=paddle\nTonSwitch=LEFT-CTRL\n",
       [](ExtraSettings& s) { s.Style = KeyingStyle::IambicB; }, "# mine\nKeyingMode=iambic-b\nTonSwitch=LEFT-CTRL\n",
       {3}},
      {"a bad value with the default chosen: kept (it gives the default)", "EndSwitch=foot\n",
       [](ExtraSettings& s) { s.EndSwitch = KeySwitch::Unused; }, "EndSwitch=foot\n", {1}},
      {"a second line stays, the first takes the change", "PaddleSpeed=25\nPaddleSpeed=30\n",
       [](ExtraSettings& s) { s.PaddleSpeed = 40; }, "PaddleSpeed=40\nPaddleSpeed=30\n", {2}},
      {"a second line after a bad first", "KeyingMode=x\nKeyingMode=iambic-a\n",
       [](ExtraSettings& s) { s.Style = KeyingStyle::TwoSwitches; }, "KeyingMode=two-switches\nKeyingMode=iambic-a\n",
       {2}},
      {"an unchanged number with a leading zero stays", "PaddleSpeed=025\nSidetonePitch=0750\n",
       [](ExtraSettings& s) { s.TypedLine = true; }, "PaddleSpeed=025\nSidetonePitch=0750\nTypedLine=1\n", {}},
      {"a changed value", "TonSwitch=left-ctrl\nTooSwitch=right-ctrl\n",
       [](ExtraSettings& s) {
         s.TonSwitch = KeySwitch::Shift;
         s.TooSwitch = KeySwitch::Unused;
       },
       "TonSwitch=shift\nTooSwitch=none\n", {}},
      {"keying settings without lines get them in order", "Later=1\n",
       [](ExtraSettings& s) {
         s.Style = KeyingStyle::TwoSwitches;
         s.EndSwitch = KeySwitch::Click;
         s.PaddleSpeed = 30;
       },
       "Later=1\nKeyingMode=two-switches\nEndSwitch=click\nPaddleSpeed=30\n", {}},
      {"defaults gain no line", "Later=1\n", [](ExtraSettings&) {}, "Later=1\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ExtraSettings> parsed = ParseExtraSettings(Of(c.text));
    ASSERT_TRUE(parsed);
    c.change(*parsed);
    const Bytes saved = ExtraSettingsFileBytes(*parsed);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), c.saved);
    const std::optional<ExtraSettings> again = ParseExtraSettings(saved);
    ASSERT_TRUE(again);
    std::vector<std::size_t> unused;
    for (const UnusedSettingLine& line : again->unusedLines) unused.push_back(line.number);
    EXPECT_EQ(unused, c.unusedAfter);
    ExtraSettings expected = *parsed;
    expected.lines = again->lines;
    // The save may have rewritten lines and so shortened the list of unused ones. Both are taken
    // from the second reading, which leaves the settings' values to be compared.
    expected.unusedLines = again->unusedLines;
    EXPECT_EQ(*again, expected) << "what is written reads back";
    // Holds because a rewritten line now gives the value held, so the second save finds no
    // difference to write.
    EXPECT_EQ(ExtraSettingsFileBytes(*again), saved) << "a second save changes nothing";
  }
}

// What the program says at its start: the file, each line and what is used instead.
TEST(ExtraSettingsLoadReport, NamesTheFileEachLineAndWhatIsUsedInstead) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string said;
  };
  // Stands once at the top of a report that lists lines; a file with nothing to list, or one not
  // used at all, does not get it.
  const std::string head =
      "/opt/brellix/brellix.ini の次の行は使いません。行はそのまま残します。直すか、ｵﾌﾟｼｮﾝの「入力方式」で選び直してください。\n";
  // A quoted line is cut after 40 characters, counted as characters and not bytes: ten for
  // EndSwitch=, two marks for the \xff and the tab, and 28 kana, then three dots. At most five
  // lines are listed, so seven bad ones end with a note of 2 more. When the file as a whole is
  // refused, that message replaces the list, even with a bad keying line in it.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, ""},
      {"every line used", "KeyingMode=iambic-b\nAdaptiveTiming=1\n", ""},
      {"a bad value and a second line", "KeyingMode=paddle\nTonSwitch=click\nTonSwitch=shift\n",
       head + "1 行目 KeyingMode=paddle: この値は使えないので、KeyingMode=length として動きます。\n"
              "3 行目 TonSwitch=shift: 同じ設定が前の行にあるので、この行は使いません（TonSwitch=click のまま）。"},
      {"a long line is cut, and bytes that are no text are marked",
       "EndSwitch=\xff\tあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ\n",
       head + "1 行目 EndSwitch=??あいうえおかきくけこさしすせそたちつてとなにぬねのはひふ...: この値は使えないので、EndSwitch=none "
              "として動きます。"},
      {"many lines: the first five and how many more",
       "PaddleSpeed=1\nPaddleSpeed=2\nPaddleSpeed=3\nPaddleSpeed=4\nPaddleSpeed=5\nPaddleSpeed=6\nPaddleSpeed=7\n",
       head + "1 行目 PaddleSpeed=1: この値は使えないので、PaddleSpeed=20 として動きます。\n"
              "2 行目 PaddleSpeed=2: 同じ設定が前の行にあるので、この行は使いません（PaddleSpeed=20 のまま）。\n"
              "3 行目 PaddleSpeed=3: 同じ設定が前の行にあるので、この行は使いません（PaddleSpeed=20 のまま）。\n"
              "4 行目 PaddleSpeed=4: 同じ設定が前の行にあるので、この行は使いません（PaddleSpeed=20 のまま）。\n"
              "5 行目 PaddleSpeed=5: 同じ設定が前の行にあるので、この行は使いません（PaddleSpeed=20 のまま）。\n"
              "ほかに 2 行あります。"},
      {"a file not used at all", "AdaptiveTiming=2\nKeyingMode=paddle\n",
       "/opt/brellix/brellix.ini を読み込めないので、中の設定はどれも使わずに既定の値で動きます。ﾌｧｲﾙはそのままにします。\n"
       "ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    if (c.file) files.files[kPath] = Of(*c.file);
    ExtraSettings settings;
    // The report needs this step first: it is built from the unused lines and the mark that
    // loading leaves in the record.
    LoadExtraSettings(settings, files);
    EXPECT_EQ(JapaneseText(ExtraSettingsLoadReport(settings, files)), c.said);
  }
}

// A save writes our own value into its line and every other line back as it was:
// the file after one save, and after a second save of what the first wrote.
TEST(ExtraSettingsFileBytes, WritesTheUsersLinesBackByteForByte) {
  struct Case {
    const char* name;
    std::string text;
    bool adaptive;  // the value saved
    std::string saved;
    // Null leaves the feedback settings as the text gave them, and the loop then skips the call.
    void (*feedback)(ExtraSettings&) = nullptr;  // the feedback settings saved, when not as read
  };
  // A line that has to be added copies the line ending in use. If the last line has no ending it
  // gets one first, so that the new setting does not run on from it; a lone CR there is completed
  // to CR LF and not doubled. A setting at its default gets no line, but a line already there is
  // set to 0 and not removed. Only an empty file gains the heading.
  const std::vector<Case> cases = {
      {"comment lines", "# mine\nAdaptiveTiming=0\n  # indented\n", true, "# mine\nAdaptiveTiming=1\n  # indented\n"},
      {"a commented-out setting", "#AdaptiveTiming=1\nAdaptiveTiming=1\n", false, "#AdaptiveTiming=1\nAdaptiveTiming=0\n"},
      {"CR endings kept", "\r=\r\r\nAdaptiveTiming=0\n", false, "\r=\r\r\nAdaptiveTiming=0\n"},
      {"CR LF lines", "AdaptiveTiming=1\r\nSound=beep\r\n", false, "AdaptiveTiming=0\r\nSound=beep\r\n"},
      {"our last line with a lone CR", "Sound=beep\nAdaptiveTiming=1\r", false, "Sound=beep\nAdaptiveTiming=0\r"},
      {"unknown lines", "Later=a=b \t\nSound= beep\r\nAdaptiveTiming=0\nCodeSet=wabun\n", true,
       "Later=a=b \t\nSound= beep\r\nAdaptiveTiming=1\nCodeSet=wabun\n"},
      {"bytes that are no UTF-8", "X=\xff\xfe\x80\nAdaptiveTiming=0\n", true, "X=\xff\xfe\x80\nAdaptiveTiming=1\n"},
      {"blank lines", "\n \t\n\nAdaptiveTiming=1\n\n\n", false, "\n \t\n\nAdaptiveTiming=0\n\n\n"},
      {"no final newline", "# mine\nAdaptiveTiming=0", true, "# mine\nAdaptiveTiming=1"},
      {"no line of ours", "Sound=beep\n", true, "Sound=beep\nAdaptiveTiming=1\n"},
      {"no line of ours, CR LF", "Sound=beep\r\n", true, "Sound=beep\r\nAdaptiveTiming=1\r\n"},
      {"no line of ours nor a final newline", "Sound=beep", true, "Sound=beep\nAdaptiveTiming=1\n"},
      {"no line of ours, a last line with a lone CR", "A=1\r\nSound=beep\r", true,
       "A=1\r\nSound=beep\r\nAdaptiveTiming=1\r\n"},
      {"an empty file", "", true, "# Brellix: settings beyond wendix.dat\nAdaptiveTiming=1\n"},
      {"unchanged", "# mine\r\n\r\nAdaptiveTiming=1\r\n\tSound=beep", true, "# mine\r\n\r\nAdaptiveTiming=1\r\n\tSound=beep"},
      {"off with no line: no line added", "Sound=beep\n", false, "Sound=beep\n"},
      {"an empty file, all defaults", "", false, "# Brellix: settings beyond wendix.dat\n"},
      {"feedback turned on: lines added in order", "Sound=beep\r\n", false,
       "Sound=beep\r\nSidetone=1\r\nSidetonePitch=800\r\nLetterSound=1\r\n",
       [](ExtraSettings& s) { s = {.Sidetone = true, .SidetonePitch = 800, .LetterSound = true, .lines = s.lines}; }},
      {"feedback values written into their own lines", "TypedLine=1\n# tone\nSidetoneVolume=20\nSidetone=1", false,
       "TypedLine=0\n# tone\nSidetoneVolume=100\nSidetone=0",
       [](ExtraSettings& s) { s = {.SidetoneVolume = 100, .lines = s.lines}; }},
      {"a new file with every setting", "", true,
       "# Brellix: settings beyond wendix.dat\nAdaptiveTiming=1\nSidetone=1\nSidetonePitch=1000\nSidetoneVolume=0\n"
       "LetterSound=1\nTypedLine=1\n",
       [](ExtraSettings& s) {
         // The lines can be left out here because the row starts from an empty file; the other
         // rows hand them on, or the user's text would be lost.
         s = {.Sidetone = true, .SidetonePitch = 1000, .SidetoneVolume = 0, .LetterSound = true, .TypedLine = true};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ExtraSettings> parsed = ParseExtraSettings(Of(c.text));
    ASSERT_TRUE(parsed);
    if (c.feedback) c.feedback(*parsed);
    // Must come after the feedback change, which assigns a whole new record and would set this
    // value back to its default.
    parsed->AdaptiveTiming = c.adaptive;
    const Bytes saved = ExtraSettingsFileBytes(*parsed);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), c.saved);
    const std::optional<ExtraSettings> again = ParseExtraSettings(saved);
    ASSERT_TRUE(again);
    ExtraSettings expected = *parsed;
    // The lines differ wherever the save changed or added one, so they are left out of this
    // comparison; the saved text above has already been checked byte for byte.
    expected.lines = again->lines;
    EXPECT_EQ(*again, expected) << "what is written reads back";
    EXPECT_EQ(ExtraSettingsFileBytes(*again), saved) << "a second save changes nothing";
  }
}

TEST(LoadExtraSettings, AbsentGivesDefaultsDamagedOrUnreadableGivesDefaultsMarked) {
  struct Case {
    const char* name;
    std::optional<Bytes> file;
    // The file is there but reading it fails, which must be told apart from an absent file: only
    // the former sets fileUnread.
    bool unreadable;
    ExtraSettings expected;
  };
  // A single bad value discards the good ones too: Sidetone=1 is not used beside a pitch of 1200.
  // The oversized file is one long comment, harmless as text, so only its size, one byte over the
  // limit, can be what refuses it.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, false, {}},
      {"on", Of("# mine\nAdaptiveTiming=1\n"), false,
       {.AdaptiveTiming = true, .lines = {"# mine\n", "AdaptiveTiming=1\n"}}},
      {"damaged", Of("AdaptiveTiming=2\n"), false, {.fileUnread = true}},
      {"a sound setting damaged", Of("Sidetone=1\nSidetonePitch=1200\n"), false, {.fileUnread = true}},
      {"unreadable", Of("AdaptiveTiming=1\n"), true, {.fileUnread = true}},
      {"too large", Bytes(kMaxExtraSettingsFileSize + 1, '#'), false, {.fileUnread = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    if (c.file) files.files[kPath] = *c.file;
    if (c.unreadable) files.unreadable.insert(kPath);
    // Starts with values and a line that no row expects to survive as they are, so a load that
    // leaves an old value standing, for instance when the file is absent, fails the comparison.
    ExtraSettings settings{.AdaptiveTiming = true, .Sidetone = true, .TypedLine = true, .lines = {"x=y"}};
    LoadExtraSettings(settings, files);
    EXPECT_EQ(settings, c.expected);
    EXPECT_EQ(files.replaceCalls, 0) << "loading never writes";
  }
}

TEST(WriteExtraSettings, WritesWholeFilesOnlyWhenThereIsSomethingToKeep) {
  FakeFileSystem files;
  // With nothing but defaults and no file yet, the save succeeds without writing, so a user who
  // changes nothing gets no file.
  ASSERT_TRUE(WriteExtraSettings(ExtraSettings{}, files, kFolder).ok);
  EXPECT_EQ(files.replaceCalls, 0) << "defaults and no file: no file";

  ASSERT_TRUE(WriteExtraSettings(ExtraSettings{.SidetoneVolume = 80}, files, kFolder).ok);
  EXPECT_EQ(files.files.at(kPath), Of("# Brellix: settings beyond wendix.dat\nSidetoneVolume=80\n"))
      << "a feedback setting alone makes the file";
  // Removed so that the next save starts without a file again; otherwise it would merge with the
  // volume line just written.
  files.files.erase(kPath);

  ASSERT_TRUE(WriteExtraSettings(ExtraSettings{.AdaptiveTiming = true}, files, kFolder).ok);
  EXPECT_EQ(files.files.at(kPath), Of("# Brellix: settings beyond wendix.dat\nAdaptiveTiming=1\n"));
  ExtraSettings loaded;
  LoadExtraSettings(loaded, files);
  // Off is the default and would not create a file by itself, but the line that is there says 1
  // and has to change, or the next start would turn the setting on again.
  loaded.AdaptiveTiming = false;
  ASSERT_TRUE(WriteExtraSettings(loaded, files, kFolder).ok);
  EXPECT_EQ(files.files.at(kPath), Of("# Brellix: settings beyond wendix.dat\nAdaptiveTiming=0\n"))
      << "a file there is kept up to date, off included";
}

TEST(WriteExtraSettings, RefusesToReplaceAFileThatCouldNotBeReadAndReportsFailures) {
  FakeFileSystem files;
  // A line without an equals sign is damage, so the file's own text agrees with the fileUnread
  // mark set below.
  files.files[kPath] = Of("garbage\n");
  const FileResult refused = WriteExtraSettings(ExtraSettings{.AdaptiveTiming = true, .fileUnread = true}, files, kFolder);
  EXPECT_FALSE(refused.ok);
  // The reason must name the path, since the user has to find the file in order to repair or
  // delete it.
  EXPECT_NE(JapaneseText(refused.reason).find(kPath), std::string::npos) << refused.reason;
  EXPECT_EQ(files.files.at(kPath), Of("garbage\n"));

  files.files.erase(kPath);  // the user removed it: the save may make a new one
  // The mark from loading does not block the save by itself: once the file is gone there is
  // nothing left to lose.
  EXPECT_TRUE(WriteExtraSettings(ExtraSettings{.AdaptiveTiming = true, .fileUnread = true}, files, kFolder).ok);

  // Applies to writes whatever their path, which is enough here as only one file is written.
  files.replaceFailure = "ﾃﾞｨｽｸがいっぱいです。";
  // Even a record of defaults reaches the write here, because the save just above left a file with
  // AdaptiveTiming=1. Without that file the save would succeed with nothing to do, and the failure
  // would not be met.
  const FileResult failed = WriteExtraSettings(ExtraSettings{}, files, kFolder);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(JapaneseText(failed.reason), "ﾃﾞｨｽｸがいっぱいです。");
}

TEST(WriteExtraSettings, ReplacesTheRealFileAsAWhole) {
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  // Longer than what is written at the end, so bytes left over from the old content would show.
  testing::WriteBytes(folder.File("brellix.ini"), Of("AdaptiveTiming=0\nSound=a much longer line than the new file\n"));
  ExtraSettings settings;
  LoadExtraSettings(settings, files);
  settings.AdaptiveTiming = true;
  testing::WriteBytes(folder.File("brellix.ini"), Of("AdaptiveTiming=0\n"));  // shortened by hand meanwhile
  ASSERT_TRUE(WriteExtraSettings(settings, files, folder.path().string() + "/").ok);
  // The Sound line must not return: the record still holds it from loading, but the save starts
  // from the file as it now stands.
  EXPECT_EQ(testing::ReadBytes(folder.File("brellix.ini")), Of("AdaptiveTiming=1\n"));
}

TEST(WriteExtraSettings, KeepsWhatTheUserWroteIntoTheFileSinceItWasRead) {
  struct Case {
    const char* name;
    const char* atLoad;  // nullptr: no file
    const char* meanwhile;  // nullptr: removed
    bool adaptive;
    const char* saved;  // nullptr: no file
  };
  // The save applies the program's value to the present text and not to the text it loaded. So
  // X=2, written meanwhile, wins over the loaded X=1, and a setting line the user took out is
  // added again at the end. If the file was removed, its old lines are not restored: a value other
  // than the default makes a new file with the heading, and the default makes none.
  const Case cases[] = {
      {"a line added", "AdaptiveTiming=0\n", "AdaptiveTiming=0\nLater=1\n", true, "AdaptiveTiming=1\nLater=1\n"},
      {"a comment and a CR LF end", "AdaptiveTiming=1\n", "# mine\r\nAdaptiveTiming=1\r\n", false,
       "# mine\r\nAdaptiveTiming=0\r\n"},
      {"our line taken out", "AdaptiveTiming=0\nX=1\n", "X=2\n", true, "X=2\nAdaptiveTiming=1\n"},
      {"made by hand after the start", nullptr, "X=3\n", true, "X=3\nAdaptiveTiming=1\n"},
      {"removed, now on", "AdaptiveTiming=0\nX=1\n", nullptr, true,
       "# Brellix: settings beyond wendix.dat\nAdaptiveTiming=1\n"},
      {"removed, now off", "AdaptiveTiming=1\n", nullptr, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    if (c.atLoad) files.files[kPath] = Of(c.atLoad);
    ExtraSettings settings;
    LoadExtraSettings(settings, files);
    if (c.meanwhile) {
      files.files[kPath] = Of(c.meanwhile);
    } else {
      files.files.erase(kPath);
    }
    // Set after the file was changed, in the order of a user who edits the file by hand and then
    // saves from the running program.
    settings.AdaptiveTiming = c.adaptive;
    ASSERT_TRUE(WriteExtraSettings(settings, files, kFolder).ok);
    if (c.saved) {
      EXPECT_EQ(files.files.at(kPath), Of(c.saved));
    } else {
      EXPECT_EQ(files.files.count(kPath), 0u);
    }
  }
}

// A keying line written by hand while the program ran: kept when the program
// holds what that line gives (the default in place of a bad value), replaced
// when the user has since chosen another value.
TEST(WriteExtraSettings, KeepsAKeyingLineWrittenSinceTheStartUnlessItsSettingWasChosen) {
  struct Case {
    const char* name;
    const char* meanwhile;
    KeyingStyle chosen;
    const char* saved;
  };
  // The value held is compared with what the new line gives. The misspelt iambc-b gives length, so
  // a program that holds ByLength leaves it, while IambicA replaces it. A good iambic-b does
  // differ from ByLength and is overwritten, even though the user chose nothing in the program.
  const Case cases[] = {
      {"a bad value, the setting as it was", "KeyingMode=iambc-b\nAdaptiveTiming=0\n", KeyingStyle::ByLength,
       "KeyingMode=iambc-b\nAdaptiveTiming=1\n"},
      {"a bad value, another value chosen", "KeyingMode=iambc-b\nAdaptiveTiming=0\n", KeyingStyle::IambicA,
       "KeyingMode=iambic-a\nAdaptiveTiming=1\n"},
      {"a good value, the program's written over it", "KeyingMode=iambic-b\nAdaptiveTiming=0\n",
       KeyingStyle::ByLength, "KeyingMode=length\nAdaptiveTiming=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    // Has no keying line at load, so the record holds the default style and knows nothing of the
    // line that appears later.
    files.files[kPath] = Of("AdaptiveTiming=0\n");
    ExtraSettings settings;
    LoadExtraSettings(settings, files);
    files.files[kPath] = Of(c.meanwhile);
    // Changed in each row so that there is something to write even where the keying line stays as
    // it is.
    settings.AdaptiveTiming = true;
    settings.Style = c.chosen;
    ASSERT_TRUE(WriteExtraSettings(settings, files, kFolder).ok);
    EXPECT_EQ(files.files.at(kPath), Of(c.saved));
  }
}

TEST(WriteExtraSettings, KeepsAFileDamagedSinceItWasRead) {
  FakeFileSystem files;
  files.files[kPath] = Of("AdaptiveTiming=0\n");
  ExtraSettings settings;
  LoadExtraSettings(settings, files);
  // The file was sound when it was loaded, so the record carries no fileUnread mark; the refusal
  // can only come from reading the file again at the time of the save.
  files.files[kPath] = Of("AdaptiveTiming=maybe\n");
  settings.AdaptiveTiming = true;
  // Gives the reason without trying to write, so a caller can ask before it touches another file;
  // an empty reason would mean no objection.
  EXPECT_FALSE(ExtraSettingsRefusal(settings, files, kFolder).empty());
  const FileResult refused = WriteExtraSettings(settings, files, kFolder);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(JapaneseText(refused.reason).find(kPath), std::string::npos) << refused.reason;
  EXPECT_EQ(files.files.at(kPath), Of("AdaptiveTiming=maybe\n"));
  // The refusal has to come before the write: not even an attempt may be counted.
  EXPECT_EQ(files.replaceCalls, 0);
}

}  // namespace
}  // namespace brellix
