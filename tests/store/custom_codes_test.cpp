/*
 * Checks how the table of custom codes is kept in custom.dat: the exact bytes, what a save
 * refuses, and what a load makes of absent, unreadable or damaged files. A table goes through
 * SaveCustomCodes into the file and comes back through LoadCustomCodes. Besides its two parallel
 * arrays it carries state from the load to later calls: fileUnread makes save and delete refuse
 * while the file is there, and keptBytes holds original bytes that encoding the strings would not
 * reproduce. The fake file system counts replace and delete calls, which shows that a refusal came
 * before the disk was touched.
 */
#include "store/custom_codes.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"
#include "store_test_support.h"

namespace brellix {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Hex;

constexpr char kCodePath[] = "/opt/brellix/custom.dat";
// One character, three bytes in UTF-8, but the single byte A5 in the file.
const std::string kTon = "\uFF65";

// Fills both arrays in step, so that the code and the text of an entry share one index. Nothing is
// put in keptBytes, which is right for strings that encode back to the bytes they were read from.
CustomCodeTable Table(std::vector<std::pair<std::string, std::string>> entries) {
  CustomCodeTable table;
  for (auto& [code, text] : entries) {
    table.CustomCodes.push_back(code);
    table.CustomTexts.push_back(text);
  }
  return table;
}

// The table with the bytes entry `entry`'s text was read from kept.
CustomCodeTable KeptText(CustomCodeTable table, std::size_t entry, const Bytes& text) {
  // Indexing creates the record for this entry if there is none. The bytes of the code are left at
  // their default, as in these cases just the text is inexact.
  table.keptBytes[entry].text = text;
  return table;
}

TEST(LoadCustomCodes, WithoutAFileTheTableIsTheBlankEntryAndNothingIsWritten) {
  FakeFileSystem files;
  // Filled beforehand, so that the load has to replace old entries and not add to them.
  CustomCodeTable table = Table({{"-", "x"}, {"--", "y"}});
  LoadCustomCodes(table, files);
  EXPECT_EQ(table, Table({{"", ""}}));
  EXPECT_TRUE(files.files.empty());
}

TEST(LoadCustomCodes, AFileThatCannotBeReadGivesTheBlankEntryMarkedUnread) {
  FakeFileSystem files;
  files.files[kCodePath] = Hex("01 00 01 2D 01 61");
  // The bytes stay in the fake, but reading them fails. This differs from an absent file, which
  // gives the blank entry without the mark.
  files.unreadable.insert(kCodePath);
  CustomCodeTable table;
  LoadCustomCodes(table, files);
  EXPECT_EQ(table.CustomCodes, std::vector<std::string>{""});
  EXPECT_EQ(table.CustomTexts, std::vector<std::string>{""});
  EXPECT_TRUE(table.fileUnread);

  files.unreadable.clear();  // readable again: the next load reads it and drops the mark
  LoadCustomCodes(table, files);
  EXPECT_EQ(table, Table({{"-", "a"}}));
  EXPECT_FALSE(table.fileUnread);
}

// A file the load could not read holds codes the table lacks: neither the save nor
// the delete may replace it, even once it has become readable, while it is there.
TEST(SaveCustomCodes, NeitherSaveNorDeleteReplacesAFileTheLoadCouldNotRead) {
  const Bytes kept = Hex("01 00 01 2D 01 61");
  const std::string explanation =
      "起動したときに読み込めなかったﾌｧｲﾙなので、中のｶｽﾀﾑｺｰﾄﾞを失わないようにそのままにします。\n"
      "ﾌｧｲﾙを読み込めるようにしてから、Brellix を起動し直してください。\n" + std::string(kCodePath);
  FakeFileSystem files;
  files.files[kCodePath] = kept;
  files.unreadable.insert(kCodePath);
  CustomCodeTable table;
  // This load sets the mark. The entry added next gives the save something new to write, so the
  // refusal cannot come from an unchanged table.
  LoadCustomCodes(table, files);
  table.CustomCodes.push_back(kTon);
  table.CustomTexts.push_back("new");

  // The second round makes the file readable without loading it again. The refusal must stay,
  // because the table still lacks the codes in the file and a save would lose them.
  for (bool readableNow : {false, true}) {
    SCOPED_TRACE(readableNow ? "readable by now" : "still unreadable");
    if (readableNow) files.unreadable.clear();
    const SaveResult saved = SaveCustomCodes(table, files);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(JapaneseText(saved.reason), "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\n" + explanation);
    const SaveResult deleted = DeleteCustomCodes(table, files);
    EXPECT_FALSE(deleted.ok);
    EXPECT_EQ(JapaneseText(deleted.reason), "ｶｽﾀﾑｺｰﾄﾞのﾌｧｲﾙを削除できませんでした。\n" + explanation);
    EXPECT_EQ(files.files.at(kCodePath), kept);
    // Neither operation got as far as the disk, not even to try and fail.
    EXPECT_EQ(files.replaceCalls + files.deleteCalls, 0);
  }

  files.files.clear();  // once the user has moved the file away, the table may be saved
  ASSERT_TRUE(SaveCustomCodes(table, files).ok);
  // Count 2, then the blank entry as two zero lengths, then 01 A5 for the code and 03 6E 65 77 for
  // "new".
  EXPECT_EQ(files.files.at(kCodePath), Hex("02 00 00 00 01 A5 03 6E 65 77"));
}

// Tables whose strings are all single bytes: stored exactly as the format says.
TEST(SaveCustomCodes, WritesTheDocumentedBytesAndReadsThemBack) {
  // A file is a 16-bit count, low byte first, then for each entry the length byte and bytes of the
  // code followed by those of the text. "One entry" reads as count 01 00, code 03 A5 2D A5, text
  // 03 61 62 63.
  const struct {
    const char* name;
    CustomCodeTable table;
    Bytes file;
  } cases[] = {
      {"blank entry alone", CustomCodeTable::Blank(), Hex("01 00 00 00")},
      {"one entry", Table({{kTon + "-" + kTon, "abc"}}), Hex("01 00 03 A5 2D A5 03 61 62 63")},
      {"blank entry first, then a new one", Table({{"", ""}, {"--" + kTon, "{ENTER}"}}),
       Hex("02 00 00 00 03 2D 2D A5 07 7B 45 4E 54 45 52 7D")},
      {"half-width katakana", Table({{kTon, "ﾃｷｽﾄ"}}), Hex("01 00 01 A5 04 C3 B7 BD C4")},
      {"empty strings between others", Table({{"-", ""}, {"", "a"}}), Hex("02 00 01 2D 00 00 01 61")},
      {"backslash and tilde stay ASCII", Table({{"-", "\\~"}}), Hex("01 00 01 2D 02 5C 7E")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no case can read back what an earlier one wrote.
    testing::TempFolder folder;
    testing::FolderFileSystem files(folder.path().string());
    ASSERT_TRUE(SaveCustomCodes(c.table, files).ok);
    EXPECT_EQ(testing::ReadBytes(folder.File("custom.dat")), c.file);
    CustomCodeTable loaded;
    LoadCustomCodes(loaded, files);
    EXPECT_EQ(loaded, c.table);
  }
}

TEST(SaveCustomCodes, DoubleByteTextsStoreTheirByteCountAndReadBackExactly) {
  const CustomCodeTable table = Table({{"-" + kTon, "日本語のﾃｷｽﾄ"}, {"--", "after"}, {kTon, "全角ＡＢＣ①"}});
  FakeFileSystem files;
  ASSERT_TRUE(SaveCustomCodes(table, files).ok);
  // The 19 bytes compared are the count (2), the first code with its length (3), its text with its
  // length (13) and the length of the second code. That last 02 shows that the text ends where its
  // byte count says; a count of characters would be 8, not 12.
  const Bytes& file = files.files.at(kCodePath);
  // "日本語の" is 4 double-byte characters, "ﾃｷｽﾄ" 4 single bytes: 12 bytes.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 19),
            Hex("03 00 02 2D A5 0C 93 FA 96 7B 8C EA 82 CC C3 B7 BD C4 02"));
  CustomCodeTable loaded;
  LoadCustomCodes(loaded, files);
  EXPECT_EQ(loaded, table);
}

TEST(SaveCustomCodes, AShorterTableOverALongerFileLeavesOnlyTheNewTable) {
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  ASSERT_TRUE(SaveCustomCodes(Table({{"-", "first"}, {"--", "second"}, {"---", "third"}}), files).ok);
  ASSERT_TRUE(SaveCustomCodes(Table({{kTon, "z"}}), files).ok);
  // The first file has 30 bytes and this one 6, so writing over the old file without shortening it
  // would leave 24 stale bytes.
  EXPECT_EQ(testing::ReadBytes(folder.File("custom.dat")), Hex("01 00 01 A5 01 7A"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left
}

TEST(SaveCustomCodes, AnEmptyTableIsStoredAsTheBlankEntry) {
  FakeFileSystem files;
  ASSERT_TRUE(SaveCustomCodes(CustomCodeTable{}, files).ok);
  // A count of 1 with two empty strings, not a count of 0, so saving an empty table and saving
  // Blank() give the same file.
  EXPECT_EQ(files.files.at(kCodePath), Hex("01 00 00 00"));
}

TEST(SaveCustomCodes, RefusesATableItCannotStoreBeforeWritingAnything) {
  std::string manyKanji;
  for (int i = 0; i < 128; ++i) manyKanji += "字";
  CustomCodeTable tooMany;
  // One more than the 32767 that the message names. As a 16-bit count 32768 would be 00 80, which
  // a load takes as negative and answers with the blank entry.
  tooMany.CustomCodes.assign(kMaxCustomCodes + 1, "-");
  tooMany.CustomTexts.assign(kMaxCustomCodes + 1, "a");
  // The reasons number entries from 1 and say whether the code or the text is at fault: the em
  // dash at index 1 is reported as number 2.
  const struct {
    const char* name;
    CustomCodeTable table;
    std::string reason;
  } cases[] = {
      {"a text with an em dash", Table({{"-", "a"}, {"--", "a—b"}}),
       "番号 : 2 のﾃｷｽﾄ : 保存できない文字「—」が含まれています。"},
      {"a code with a yen sign", Table({{"-¥", "a"}}), "番号 : 1 のｺｰﾄﾞ : 保存できない文字「¥」が含まれています。"},
      {"a text of 256 bytes", Table({{"-", "a"}, {"--", "b"}, {"---", std::string(256, 'x')}}),
       "番号 : 3 のﾃｷｽﾄ : 文字列が長すぎます（保存できるのは半角255文字、全角127文字までです）。"},
      {"a text of 128 double-byte characters", Table({{"-", manyKanji}}),
       "番号 : 1 のﾃｷｽﾄ : 文字列が長すぎます（保存できるのは半角255文字、全角127文字までです）。"},
      {"malformed UTF-8", Table({{"-", "\xC0\xAF"}}), "番号 : 1 のﾃｷｽﾄ : 文字列に正しくない文字が含まれています。"},
      {"arrays of different sizes", CustomCodeTable{{"-", "--"}, {"a"}},
       "ｶｽﾀﾑｺｰﾄﾞの表が壊れています（ｺｰﾄﾞとﾃｷｽﾄの数が違います）。"},
      {"more entries than the count holds", tooMany, "ｶｽﾀﾑｺｰﾄﾞが多すぎます（保存できるのは32767個までです）。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    // An older file is in place, to show that a refused save leaves it as it was, including when
    // the bad entry comes after good ones.
    files.files[kCodePath] = Hex("01 00 01 2D 03 6F 6C 64");
    const SaveResult result = SaveCustomCodes(c.table, files);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(JapaneseText(result.reason), "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\n" + c.reason);
    EXPECT_EQ(files.replaceCalls, 0);
    EXPECT_EQ(files.files.at(kCodePath), Hex("01 00 01 2D 03 6F 6C 64"));
  }
}

TEST(SaveCustomCodes, TheLongestStorableStringsAndTheFullCountAreAccepted) {
  std::string kanji;
  for (int i = 0; i < 127; ++i) kanji += "字";
  CustomCodeTable full;
  full.CustomCodes.assign(kMaxCustomCodes, "-");
  full.CustomTexts.assign(kMaxCustomCodes, "");
  // The longest text of each kind: 255 single bytes fill the length byte completely, and the 127
  // kanji of the next entry take 254.
  full.CustomTexts[0] = std::string(255, 'x');
  full.CustomTexts[1] = kanji;
  FakeFileSystem files;
  ASSERT_TRUE(SaveCustomCodes(full, files).ok);
  const Bytes& file = files.files.at(kCodePath);
  // FF 7F is the count 32767, 01 2D the first code, and FF the length of its text, 255. The length
  // byte must be read as unsigned.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), Hex("FF 7F 01 2D FF"));
  CustomCodeTable loaded;
  LoadCustomCodes(loaded, files);
  EXPECT_EQ(loaded, full);
}

TEST(SaveCustomCodes, AFailedReplaceIsReportedAndLeavesTheOldFile) {
  FakeFileSystem files;
  files.files[kCodePath] = Hex("01 00 01 2D 01 61");
  // Makes the fake's replace fail with this text. The save puts its own heading line before it and
  // passes the text on unchanged.
  files.replaceFailure = "ﾌｫﾙﾀﾞは読み取り専用です。";
  const SaveResult result = SaveCustomCodes(Table({{kTon, "b"}}), files);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\nﾌｫﾙﾀﾞは読み取り専用です。");
  EXPECT_EQ(files.files.at(kCodePath), Hex("01 00 01 2D 01 61"));
}

TEST(SaveCustomCodes, AMissingFolderIsReported) {
  testing::TempFolder folder;
  // The folder does not exist, and the save reports that with the folder's name instead of making
  // it.
  testing::FolderFileSystem files(folder.File("gone"));
  const SaveResult result = SaveCustomCodes(CustomCodeTable::Blank(), files);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\nﾌｫﾙﾀﾞが見つかりません。\n" + folder.File("gone") + "/");
}

TEST(DeleteCustomCodes, DeletesTheFileAndReportsAFailure) {
  FakeFileSystem files;
  files.files[kCodePath] = Hex("01 00 00 00");
  EXPECT_TRUE(DeleteCustomCodes(CustomCodeTable::Blank(), files).ok);
  EXPECT_FALSE(files.FileExists(kCodePath));
  // A missing file counts as deleted, so deleting twice is no failure.
  EXPECT_TRUE(DeleteCustomCodes(CustomCodeTable::Blank(), files).ok);  // already gone

  files.files[kCodePath] = Hex("01 00 00 00");
  files.deleteFailure = "ﾌｫﾙﾀﾞは読み取り専用です。";
  const SaveResult result = DeleteCustomCodes(CustomCodeTable::Blank(), files);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "ｶｽﾀﾑｺｰﾄﾞのﾌｧｲﾙを削除できませんでした。\nﾌｫﾙﾀﾞは読み取り専用です。");
  EXPECT_TRUE(files.FileExists(kCodePath));
}

// Every entry read is written back as it was read, also one whose bytes are no
// text of the code page or that a save of its text would write otherwise, and
// whatever entries are added after it.
TEST(SaveCustomCodes, EntriesReadAreWrittenBackByteForByte) {
  const Bytes unreadable = Hex("01 2D 04 61 82 20 62");  // a lead byte without its trail byte
  // FF announces a text of 255 bytes, the most a length byte can express, and the bytes must fill
  // it to the end or the entries after it would be read from the wrong place.
  const Bytes long255 = Concat(Hex("02 A5 2D FF"), testing::LongestDoubleByteText());
  const Bytes japanese = Hex("01 A5 0A 82 B1 82 F1 82 C9 82 BF 82 CD");  // "こんにちは"
  // Neither string survives encoding: the code 85 40 decodes to a replacement character and "@",
  // and the two pairs of the text decode to one and the same character, which encodes in one form.
  // Both strings therefore need their original bytes.
  const Bytes twoForms = Hex("02 85 40 04 ED 40 FA 5C");  // an unassigned pair; one character in two forms
  const Bytes entries = Concat(Concat(unreadable, long255), Concat(japanese, twoForms));
  const Bytes file = Concat(Hex("04 00"), entries);
  FakeFileSystem files;
  files.files[kCodePath] = file;
  CustomCodeTable table;
  LoadCustomCodes(table, files);
  ASSERT_EQ(table.CustomCodes.size(), 4u);
  EXPECT_EQ(table.CustomTexts[2], "こんにちは");
  // These are entries 0 and 3. Entries 1 and 2 encode back to what was read, so they need no copy.
  EXPECT_EQ(table.keptBytes.size(), 2u);  // only where the strings would not save back as read

  ASSERT_TRUE(SaveCustomCodes(table, files).ok);
  EXPECT_EQ(files.files.at(kCodePath), file);

  CustomCodeTable grown;
  // AppendEntry carries the kept bytes over with the strings. Copying just the strings would lose
  // them, and entries 0 and 3 would be saved differently.
  for (std::size_t i : {0u, 1u, 2u, 3u}) AppendEntry(grown, table, i);
  grown.CustomCodes.push_back("--");
  grown.CustomTexts.push_back("ｱ");
  ASSERT_TRUE(SaveCustomCodes(grown, files).ok);
  EXPECT_EQ(files.files.at(kCodePath), Concat(Concat(Hex("05 00"), entries), Hex("02 2D 2D 01 B1")));

  CustomCodeTable reordered;  // the kept bytes go with their entry to its new place
  // Entry 3 lands at index 0 and entry 2 at index 1. Kept bytes still filed under the old index 3
  // would belong to no entry of this table.
  AppendEntry(reordered, table, 3);
  AppendEntry(reordered, table, 2);
  ASSERT_TRUE(SaveCustomCodes(reordered, files).ok);
  EXPECT_EQ(files.files.at(kCodePath), Concat(Hex("02 00"), Concat(twoForms, japanese)));
}

TEST(LoadCustomCodes, DamagedFilesKeepTheEntriesReadWhole) {
  const std::string bad = "\uFFFD";
  // An entry counts when both its strings are complete, and reading ends at the first that is not.
  // With count 2 and a second text announcing 255 bytes where one is left, the first entry stays
  // and the second is dropped. If no entry is left, the result is the blank entry. Bytes that are
  // merely undecodable do not end the reading: they are kept beside the text shown for them.
  const struct {
    const char* name;
    Bytes file;
    CustomCodeTable loaded;
  } cases[] = {
      {"empty file", {}, CustomCodeTable::Blank()},
      {"half a count", Hex("01"), CustomCodeTable::Blank()},
      {"count 0 with an entry after it", Hex("00 00 01 2D 01 61"), CustomCodeTable::Blank()},
      {"count -1", Hex("FF FF 01 2D 01 61"), CustomCodeTable::Blank()},
      {"count -32768", Hex("00 80 01 2D 01 61"), CustomCodeTable::Blank()},
      {"count 1, no entry", Hex("01 00"), CustomCodeTable::Blank()},
      {"count 1, code cut short", Hex("01 00 03 2D 2D"), CustomCodeTable::Blank()},
      {"count 1, text length missing", Hex("01 00 01 2D"), CustomCodeTable::Blank()},
      {"count 1, text cut short", Hex("01 00 01 2D 05 61 62"), CustomCodeTable::Blank()},
      {"count 3, two entries whole", Hex("03 00 01 2D 01 61 01 A5 01 62"), Table({{"-", "a"}, {kTon, "b"}})},
      {"count 2, second text runs past the end", Hex("02 00 01 2D 01 61 01 A5 FF 62"), Table({{"-", "a"}})},
      {"count 32767, one entry", Hex("FF 7F 00 00"), CustomCodeTable::Blank()},
      {"count 1, bytes after the entry ignored", Hex("01 00 01 2D 01 61 01 A5 01 62"), Table({{"-", "a"}})},
      {"the single bytes iconv lacks", Hex("01 00 01 80 04 A0 FD FE FF"),
       Table({{"\u0080", "\uF8F0\uF8F1\uF8F2\uF8F3"}})},
      {"a lead byte at the end of a string", Hex("01 00 01 2D 02 61 82"), KeptText(Table({{"-", "a" + bad}}), 0, Hex("61 82"))},
      {"a lead byte without a trail byte", Hex("01 00 01 2D 02 82 20"), KeptText(Table({{"-", bad + " "}}), 0, Hex("82 20"))},
      {"a pair code page 932 leaves unassigned", Hex("01 00 01 2D 02 85 40"), KeptText(Table({{"-", bad + "@"}}), 0, Hex("85 40"))},
      {"a NUL byte is a character", Hex("01 00 01 2D 03 61 00 62"), Table({{"-", std::string("a\0b", 3)}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    files.files[kCodePath] = c.file;
    // An entry that must be gone afterwards, also when the file yields nothing.
    CustomCodeTable table = Table({{"old", "entry"}});
    LoadCustomCodes(table, files);
    EXPECT_EQ(table, c.loaded);
  }
}

}  // namespace
}  // namespace brellix
