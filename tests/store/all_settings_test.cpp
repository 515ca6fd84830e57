/*
 * Checks that a joint save of wendix.dat and brellix.ini keeps both files or leaves both as they
 * were, and that the outcome it returns says which. The table test loads a record, changes it,
 * makes chosen writes or deletions fail in a fake file system, and then compares the result, its
 * Japanese reason and the bytes of both files. The one permitted half-way state is a wendix.dat
 * that cannot be undone after brellix.ini has failed. The last test runs the same undo on a real
 * folder, where modes and leftover files can be checked too.
 */
#include "store/all_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "platform/fake/fake_file_system.h"
#include "store_test_support.h"

namespace brellix {
namespace {

using testing::Bytes;
using testing::Hex;

constexpr char kSettingsPath[] = "/opt/brellix/wendix.dat";
constexpr char kExtrasPath[] = "/opt/brellix/brellix.ini";
constexpr Settings kChosen{0, 1, 1, 150, 250, 20};
// The bytes expected for kChosen: three 4-byte and then three 2-byte little-endian numbers, 18
// bytes in all. For example 150 becomes 96 00 and 250 becomes FA 00. A change to kChosen needs the
// same change here.
const Bytes kChosenBytes = Hex("00 00 00 00  01 00 00 00  01 00 00 00  96 00  FA 00  14 00");

// Takes a std::string, not a char pointer, so that text built with an explicit length keeps its
// NUL bytes.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The record the program holds for the file, read as the program reads it.
ExtraSettings LoadedFrom(const std::optional<Bytes>& file) {
  // A file system of its own, so that loading leaves no trace in the one the save is tested on.
  // Without a value there is no file at all, which is not the same as an empty file.
  FakeFileSystem files;
  if (file) files.files[kExtrasPath] = *file;
  ExtraSettings loaded;
  LoadExtraSettings(loaded, files);
  return loaded;
}

// Both files before and after a save, what it says it kept and what its reason names.
TEST(SaveAllSettings, KeepsBothFilesOrNeither) {
  // The length is given because the text holds a NUL, at which a plain literal would end: 17 bytes
  // for the first line and 10 for the second, ending included, make 27.
  const Bytes damaged = Of(std::string("AdaptiveTiming=1\nLater=a\0b\n", 27));
  const Bytes healthy = Of("# mine\nAdaptiveTiming=0\r\n");
  // 18 bytes of settings and a two-byte tail, EE FF, which a save has to carry over.
  const Bytes oldSettings = Hex("01 00 00 00  02 00 00 00  01 00 00 00  64 00  C8 00  0A 00  EE FF");
  const Bytes shortSettings = Hex("01 00 00 00  02");
  const Reason full = "ﾃﾞｨｽｸの空きが足りません。";
  // Extras, ExtrasAndUndo and UndoRemoval each make the write of brellix.ini fail. The last two
  // also block the way back: the second write of an old wendix.dat, or the deletion of a new one.
  enum class Fails { Nothing, Settings, Extras, ExtrasAndUndo, UndoRemoval };
  struct Case {
    const char* name;
    std::optional<Bytes> settingsFile;
    Bytes extrasFile;
    bool adaptiveAsked;  // the user changed the box
    Fails fails;
    bool settingsKept;
    bool extrasKept;
    const char* said;  // what the reason says, in full; empty when nothing is said
  };
  // A damaged brellix.ini blocks the save only when one of its own settings is to change;
  // otherwise wendix.dat is saved and extras still counts as kept. Where the undo fails, the
  // settings are reported as kept although brellix.ini failed, and the reason says so.
  const std::vector<Case> cases = {
      {"damaged brellix.ini not asked to change", oldSettings, damaged, false, Fails::Nothing, true, true, ""},
      {"damaged brellix.ini asked to change", oldSettings, damaged, true, Fails::Nothing, false, false,
       "設定を保存できませんでした（brellix.ini）。\n"
       "起動したときに読み込めなかったﾌｧｲﾙなので、中の設定を失わないようにそのままにします。\n"
       "ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。\n/opt/brellix/brellix.ini\n"
       "設定はどれも変わっていません。ﾌｧｲﾙも前のままです。"},
      {"both written", oldSettings, healthy, true, Fails::Nothing, true, true, ""},
      {"wendix.dat fails", oldSettings, healthy, true, Fails::Settings, false, false,
       "設定を保存できませんでした（wendix.dat）。\nﾃﾞｨｽｸの空きが足りません。\n"
       "設定はどれも変わっていません。ﾌｧｲﾙも前のままです。"},
      {"brellix.ini fails: wendix.dat put back, tail and all", oldSettings, healthy, true, Fails::Extras, false,
       false,
       "設定を保存できませんでした（brellix.ini）。\nﾃﾞｨｽｸの空きが足りません。\n"
       "設定はどれも変わっていません。ﾌｧｲﾙも前のままです。"},
      {"brellix.ini fails: a short wendix.dat put back", shortSettings, healthy, true, Fails::Extras, false, false,
       "設定を保存できませんでした（brellix.ini）。\nﾃﾞｨｽｸの空きが足りません。\n"
       "設定はどれも変わっていません。ﾌｧｲﾙも前のままです。"},
      {"brellix.ini fails: a new wendix.dat removed", std::nullopt, healthy, true, Fails::Extras, false, false,
       "設定を保存できませんでした（brellix.ini）。\nﾃﾞｨｽｸの空きが足りません。\n"
       "設定はどれも変わっていません。ﾌｧｲﾙも前のままです。"},
      {"brellix.ini fails and wendix.dat cannot be put back", oldSettings, healthy, true, Fails::ExtrasAndUndo, true,
       false,
       "設定を一部しか保存できませんでした（brellix.ini）。\nﾃﾞｨｽｸの空きが足りません。\n"
       "wendix.dat には新しい設定を保存しました。brellix.ini の設定は前のままです。"},
      {"brellix.ini fails and a new wendix.dat cannot be removed", std::nullopt, healthy, true, Fails::UndoRemoval,
       true, false,
       "設定を一部しか保存できませんでした（brellix.ini）。\nﾃﾞｨｽｸの空きが足りません。\n"
       "wendix.dat には新しい設定を保存しました。brellix.ini の設定は前のままです。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    if (c.settingsFile) files.files[kSettingsPath] = *c.settingsFile;
    files.files[kExtrasPath] = c.extrasFile;
    int settingsWrites = 0;
    files.replaceFailureOf = [&](const std::string& path) -> Reason {
      // Counted before the check below, so the new settings are write 1 and putting the old ones
      // back is write 2. ExtrasAndUndo fails only the latter.
      if (path == kSettingsPath) ++settingsWrites;
      const bool fails = (c.fails == Fails::Settings && path == kSettingsPath) ||
                         (c.fails != Fails::Nothing && c.fails != Fails::Settings && path == kExtrasPath) ||
                         (c.fails == Fails::ExtrasAndUndo && path == kSettingsPath && settingsWrites == 2);
      return fails ? full : Reason();
    };
    if (c.fails == Fails::UndoRemoval) files.deleteFailure = full;
    const ExtraSettings before = LoadedFrom(c.extrasFile);
    ExtraSettings chosen = before;
    // Starting from the loaded value makes the box differ from `before` in each row that asks for
    // a change; a damaged file loads as off, so there it turns on.
    if (c.adaptiveAsked) chosen.AdaptiveTiming = !chosen.AdaptiveTiming;

    const SettingsKept kept = SaveAllSettings(kChosen, before, chosen, files);

    EXPECT_EQ(kept.settings, c.settingsKept);
    EXPECT_EQ(kept.extras.has_value(), c.extrasKept);
    ExtraSettings held = chosen;
    if (c.adaptiveAsked) held.fileUnread = false;  // a file written is ours
    if (kept.extras) {
      EXPECT_EQ(*kept.extras, held);
    }
    EXPECT_EQ(JapaneseText(kept.reason), c.said);
    const bool settingsNew = c.settingsKept;
    if (settingsNew) {
      // What stood after the first 18 bytes must follow the new settings: the 20-byte old file
      // gives EE FF here. A missing file gives an empty tail.
      const Bytes tail = c.settingsFile && c.settingsFile->size() > 18 ? Bytes(c.settingsFile->begin() + 18, c.settingsFile->end()) : Bytes();
      EXPECT_EQ(files.files.at(kSettingsPath), testing::Concat(kChosenBytes, tail));
    } else if (c.settingsFile) {
      EXPECT_EQ(files.files.at(kSettingsPath), *c.settingsFile) << "wendix.dat as it was, byte for byte";
    } else {
      EXPECT_FALSE(files.files.contains(kSettingsPath)) << "no wendix.dat, as before";
    }
    // The file is rewritten only if the save was kept and a change was asked for. The damaged file
    // that was not to change counts as kept, yet its bytes must stay.
    const Bytes extrasAfter = c.extrasKept && c.adaptiveAsked ? ExtraSettingsFileBytes(chosen) : c.extrasFile;
    EXPECT_EQ(files.files.at(kExtrasPath), extrasAfter) << "brellix.ini";
  }
}

// A keying line the program does not use stays as the user wrote it when the
// options dialog keeps another setting of the file.
TEST(SaveAllSettings, KeepsAKeyingLineItDoesNotUseByteForByte) {
  FakeFileSystem files;
  const Bytes before = Of("KeyingMode=paddle\r\nTonSwitch=left-ctrl\r\nTonSwitch=click\r\nAdaptiveTiming=0\r\n");
  files.files[kExtrasPath] = before;
  const ExtraSettings loaded = LoadedFrom(before);
  // The two are the unknown mode paddle and the second TonSwitch line; the first TonSwitch line is
  // in use.
  ASSERT_EQ(loaded.unusedLines.size(), 2u);
  ExtraSettings chosen = loaded;
  chosen.AdaptiveTiming = true;
  const SettingsKept kept = SaveAllSettings(kChosen, loaded, chosen, files);
  EXPECT_TRUE(kept.settings);
  ASSERT_TRUE(kept.extras);
  EXPECT_EQ(files.files.at(kExtrasPath),
            Of("KeyingMode=paddle\r\nTonSwitch=left-ctrl\r\nTonSwitch=click\r\nAdaptiveTiming=1\r\n"));
  // There was no wendix.dat before, so the new one is exactly the 18 bytes, with no tail.
  EXPECT_EQ(files.files.at(kSettingsPath), kChosenBytes);
}

// On a real disk: a read-only brellix.ini refuses its write, and wendix.dat, already
// replaced, is put back byte for byte, its long tail and its mode included, with no
// temporary file left.
TEST(SaveAllSettings, ARefusedBrellixIniPutsARealWendixDatBack) {
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  Bytes oldSettings = Hex("01 00 00 00  02 00 00 00  01 00 00 00  64 00  C8 00  0A 00");
  // Multiplying by 7 runs through all 256 byte values before it repeats, so lost, moved or cut
  // parts of the tail show in the comparison.
  for (int i = 0; i < 100000; ++i) oldSettings.push_back(static_cast<std::uint8_t>(i * 7));
  testing::WriteBytes(folder.File("wendix.dat"), oldSettings);
  ASSERT_EQ(::chmod(folder.File("wendix.dat").c_str(), 0640), 0);
  const Bytes oldExtras = Of("# mine\nAdaptiveTiming=0\n");
  testing::WriteBytes(folder.File("brellix.ini"), oldExtras);
  ASSERT_EQ(::chmod(folder.File("brellix.ini").c_str(), 0444), 0);
  ExtraSettings before;
  LoadExtraSettings(before, files);
  ExtraSettings chosen = before;
  // Without a change here brellix.ini would not need a write, and so could not refuse one.
  chosen.AdaptiveTiming = true;

  const SettingsKept kept = SaveAllSettings(kChosen, before, chosen, files);

  EXPECT_FALSE(kept.settings);
  EXPECT_FALSE(kept.extras.has_value());
  EXPECT_NE(JapaneseText(kept.reason).find("ﾌｧｲﾙは書き込み禁止になっています。"), std::string::npos) << kept.reason;
  EXPECT_EQ(testing::ReadBytes(folder.File("wendix.dat")), oldSettings);
  struct stat info {};
  ASSERT_EQ(::stat(folder.File("wendix.dat").c_str(), &info), 0);
  // The mask drops the file type from st_mode and leaves the permission bits, which chmod set
  // above regardless of the umask.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::ReadBytes(folder.File("brellix.ini")), oldExtras);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2) << "no temporary file left";
}

}  // namespace
}  // namespace brellix
