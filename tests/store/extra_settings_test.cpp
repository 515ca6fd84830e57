/*
 * Checks brellix.ini, a text file of Name=value lines for settings beyond wendix.dat.
 * ParseExtraSettings and ExtraSettingsFileBytes convert between text and settings; the load and
 * save functions put the file system around them. Lines with unknown names travel along in
 * otherLines, so a save does not lose them. A file that is damaged, unreadable or too large gives
 * defaults with a mark, and while that mark is set a save refuses to replace the file.
 */
#include "store/extra_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_file_system.h"
#include "store_test_support.h"

namespace brellix {
namespace {

using testing::Bytes;

constexpr char kPath[] = "/opt/brellix/brellix.ini";

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ParseExtraSettings, ReadsTheSettingsKeepsUnknownLinesAndRefusesDamage) {
  struct Case {
    const char* text;
    bool damaged;
    bool adaptive;
    std::vector<std::string> kept;
  };
  // Blank lines and comments are skipped and not kept, CR LF is accepted, and the last line needs
  // no line break. One bad line makes the whole file damaged: a value other than 0 or 1, a setting
  // given twice, a line without "=" or without a name.
  const std::vector<Case> cases = {
      {"", false, false, {}},
      {"AdaptiveTiming=1\n", false, true, {}},
      {"# comment\r\n\r\nAdaptiveTiming=0\r\n", false, false, {}},
      {"Sound=beep\nAdaptiveTiming=1\nCodeSet=wabun", false, true, {"Sound=beep", "CodeSet=wabun"}},
      {"AdaptiveTiming=yes\n", true, false, {}},
      {"AdaptiveTiming=1\nAdaptiveTiming=0\n", true, false, {}},
      {"just words\n", true, false, {}},
      {"=1\n", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ExtraSettings> parsed = ParseExtraSettings(Of(c.text));
    // Has to be an ASSERT: it ends the test on a mismatch, before the lines below use the parsed
    // value.
    ASSERT_EQ(!parsed, c.damaged);
    if (!parsed) continue;
    EXPECT_EQ(parsed->AdaptiveTiming, c.adaptive);
    EXPECT_EQ(parsed->otherLines, c.kept);
    EXPECT_EQ(ParseExtraSettings(ExtraSettingsFileBytes(*parsed)), parsed) << "what is written reads back";
  }
  EXPECT_FALSE(ParseExtraSettings(Bytes{'A', '=', '1', 0, '\n'})) << "a NUL byte is no text";
}

TEST(LoadExtraSettings, AbsentGivesDefaultsDamagedOrUnreadableGivesDefaultsMarked) {
  // The last member of the expected settings is the mark. An absent file leaves it false, as there
  // is nothing a save could destroy.
  struct Case {
    const char* name;
    std::optional<Bytes> file;
    bool unreadable;
    ExtraSettings expected;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, false, {}},
      {"on", Of("AdaptiveTiming=1\n"), false, {true, {}, false}},
      {"damaged", Of("AdaptiveTiming=2\n"), false, {false, {}, true}},
      {"unreadable", Of("AdaptiveTiming=1\n"), true, {false, {}, true}},
      {"too large", Bytes(kMaxExtraSettingsFileSize + 1, '#'), false, {false, {}, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    if (c.file) files.files[kPath] = *c.file;
    if (c.unreadable) files.unreadable.insert(kPath);
    // Differs from the defaults in the setting and in the kept lines, so a load that left either
    // untouched would be noticed.
    ExtraSettings settings{true, {"x=y"}, false};
    LoadExtraSettings(settings, files);
    EXPECT_EQ(settings, c.expected);
    EXPECT_EQ(files.replaceCalls, 0) << "loading never writes";
  }
}

TEST(SaveExtraSettings, WritesWholeFilesOnlyWhenThereIsSomethingToKeep) {
  FakeFileSystem files;
  ASSERT_TRUE(SaveExtraSettings(ExtraSettings{}, files).ok);
  EXPECT_EQ(files.replaceCalls, 0) << "defaults and no file: no file";

  ASSERT_TRUE(SaveExtraSettings(ExtraSettings{true, {"Sound=beep"}, false}, files).ok);
  EXPECT_EQ(files.files.at(kPath), Of("# Brellix: settings beyond wendix.dat\nAdaptiveTiming=1\nSound=beep\n"));
  // The file has to be rewritten even for plain defaults: leaving it alone would keep
  // AdaptiveTiming=1, and the next load would turn the setting on again.
  ASSERT_TRUE(SaveExtraSettings(ExtraSettings{}, files).ok);
  EXPECT_EQ(files.files.at(kPath), Of("# Brellix: settings beyond wendix.dat\nAdaptiveTiming=0\n"))
      << "a file there is kept up to date, off included";
}

TEST(SaveExtraSettings, RefusesToReplaceAFileThatCouldNotBeReadAndReportsFailures) {
  FakeFileSystem files;
  files.files[kPath] = Of("garbage\n");
  // The last true is the mark of a failed load. It makes the save refuse, and the reason must name
  // the file so that the user can find it.
  const SaveResult refused = SaveExtraSettings(ExtraSettings{true, {}, true}, files);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(JapaneseText(refused.reason).find(kPath), std::string::npos) << refused.reason;
  EXPECT_EQ(files.files.at(kPath), Of("garbage\n"));

  files.files.erase(kPath);  // the user removed it: the save may make a new one
  EXPECT_TRUE(SaveExtraSettings(ExtraSettings{true, {}, true}, files).ok);

  files.replaceFailure = "ﾃﾞｨｽｸがいっぱいです。";
  // These are defaults, but the save before has made a file, so this one must replace it and meets
  // the failure. Without a file it would succeed without writing.
  const SaveResult failed = SaveExtraSettings(ExtraSettings{false, {}, false}, files);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(JapaneseText(failed.reason), "設定を保存できませんでした。\nﾃﾞｨｽｸがいっぱいです。");
}

TEST(SaveExtraSettings, ReplacesTheRealFileAsAWhole) {
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  // This file has 60 bytes and the new one 55, so a save that wrote over it in place would leave
  // the end of the old line behind.
  testing::WriteBytes(folder.File("brellix.ini"), Of("AdaptiveTiming=0\nSound=a much longer line than the new file\n"));
  ExtraSettings settings;
  LoadExtraSettings(settings, files);
  settings.AdaptiveTiming = true;
  settings.otherLines.clear();
  ASSERT_TRUE(SaveExtraSettings(settings, files).ok);
  EXPECT_EQ(testing::ReadBytes(folder.File("brellix.ini")), ExtraSettingsFileBytes(settings));
}

}  // namespace
}  // namespace brellix
