/*
 * Checks how the settings record is loaded, clamped and saved, from exact bytes up to failures of
 * the file system. Tests of values and refusals mostly use the in-memory FakeFileSystem, while
 * those about folders, write errors and leftover bytes use real temporary folders. Loading fills
 * gaps with first-run values and clamps in memory; saving writes values as given and must leave
 * the old file intact when it fails. The last test needs a forked child, because it mounts a file
 * system.
 */
#include "store/settings.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "platform/fake/fake_file_system.h"
#include "skip_or_fail.h"
#include "store/byte_order.h"
#include "store_test_support.h"

namespace brellix {
namespace {

using testing::Bytes;
using testing::Hex;

// Three 32-bit roles (0, 2, 1) followed by three 16-bit times, low byte first: 64 00 is 100, C8 00
// is 200 and 0A 00 is 10, 18 bytes in total.
const Bytes kFirstRunBytes = Hex("00 00 00 00  02 00 00 00  01 00 00 00  64 00  C8 00  0A 00");
constexpr char kSettingsPath[] = "/opt/brellix/wendix.dat";

// With no previous bytes to carry over, the result is the bare record. Values are not clamped
// here, which lets tests build files holding out-of-range times.
Bytes FileOf(const Settings& s) { return SettingsFileBytes(s, {}); }

TEST(LoadSettings, WithoutAFileGivesTheFirstRunValuesAndCreatesNothing) {
  FakeFileSystem files;
  Settings settings;
  LoadSettings(settings, files);
  EXPECT_EQ(settings, (Settings{0, 2, 1, 100, 200, 10}));
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(files.replaceCalls, 0);
}

TEST(LoadSettings, AFileThatCannotBeReadCountsAsAbsent) {
  FakeFileSystem files;
  files.files[kSettingsPath] = FileOf({1, 1, 1, 500, 500, 50});
  files.unreadable.insert(kSettingsPath);
  // Starts from values unlike the first-run ones, so the test fails if the load leaves any field
  // untouched.
  Settings settings{7, 7, 7, 7, 7, 7};
  LoadSettings(settings, files);
  EXPECT_EQ(settings, kFirstRunSettings);
}

TEST(SaveSettings, FirstRunValuesGiveTheDocumentedBytes) {
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  EXPECT_EQ(testing::ReadBytes(folder.File("wendix.dat")), kFirstRunBytes);
}

TEST(SaveSettings, WritesTheValuesUnclampedAndLittleEndian) {
  FakeFileSystem files;
  ASSERT_TRUE(SaveSettings({-1, 3, 0x01020304, 5, -3, 250}, files).ok);
  // Negative numbers are stored in two's complement: -1 becomes FF FF FF FF and -3 becomes FD FF.
  // The times 5, -3 and 250 are all outside the loading ranges, yet reach the file unchanged.
  EXPECT_EQ(files.files.at(kSettingsPath), Hex("FF FF FF FF  03 00 00 00  04 03 02 01  05 00  FD FF  FA 00"));
}

// The first three times go into the file and the last three are expected after loading. The first
// two are held to 10..1000; the wait has only an upper bound of 100, so -5 and even -32768 pass
// through.
struct ClampCase {
  std::int16_t tooLength, charGap, wait;
  std::int16_t loadedTooLength, loadedCharGap, loadedWait;
};

TEST(LoadSettings, ClampsTheTimesAndKeepsTheRoles) {
  const ClampCase cases[] = {
      {5, 200, 10, 10, 200, 10},          {1001, 200, 10, 1000, 200, 10},
      {32767, 200, 10, 1000, 200, 10},    {-32768, 200, 10, 10, 200, 10},
      {10, 200, 10, 10, 200, 10},         {1000, 200, 10, 1000, 200, 10},
      {100, 0, 10, 100, 10, 10},          {100, -3, 10, 100, 10, 10},
      {100, 1000, 10, 100, 1000, 10},     {100, 4000, 10, 100, 1000, 10},
      {100, 200, 250, 100, 200, 100},     {100, 200, 101, 100, 200, 100},
      {100, 200, 100, 100, 200, 100},     {100, 200, 0, 100, 200, 0},
      {100, 200, -5, 100, 200, -5},       {100, 200, -32768, 100, 200, -32768},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tooLength << " " << c.charGap << " " << c.wait);
    FakeFileSystem files;
    // The roles 3 and -1 lie outside the 0 to 2 used by the first-run record, to show that roles
    // are not clamped.
    files.files[kSettingsPath] = FileOf({3, -1, 2, c.tooLength, c.charGap, c.wait});
    Settings settings;
    LoadSettings(settings, files);
    EXPECT_EQ(settings, (Settings{3, -1, 2, c.loadedTooLength, c.loadedCharGap, c.loadedWait}));
    EXPECT_EQ(files.replaceCalls, 0);  // the clamped values live in memory only
  }
}

TEST(LoadSettings, FieldsPastTheEndOfAShortFileTakeTheFirstRunValues) {
  // The times 5 and 250 are out of range on purpose, so a field read from the file differs from
  // its first-run value. At 13 bytes half of the first time is missing and 100 is expected; at 14
  // it is complete, and 5 is clamped to 10.
  const Bytes full = FileOf({1, 0, 2, 5, 300, 250});
  const struct {
    std::size_t size;
    Settings loaded;
  } cases[] = {
      {0, {0, 2, 1, 100, 200, 10}},   {3, {0, 2, 1, 100, 200, 10}},  {4, {1, 2, 1, 100, 200, 10}},
      {11, {1, 0, 1, 100, 200, 10}},  {12, {1, 0, 2, 100, 200, 10}}, {13, {1, 0, 2, 100, 200, 10}},
      {14, {1, 0, 2, 10, 200, 10}},   {16, {1, 0, 2, 10, 300, 10}},  {17, {1, 0, 2, 10, 300, 10}},
      {18, {1, 0, 2, 10, 300, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(ParseSettings(std::span(full).first(c.size)), c.loaded);
  }
  // A short file whose times are out of range is clamped like a whole one.
  EXPECT_EQ(ParseSettings(Hex("00 00 00 00  00 00 00 00  00 00 00 00  00 00")), (Settings{0, 0, 0, 10, 200, 10}));
}

TEST(SaveSettings, KeepsTheBytesBeyondTheRecord) {
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  const std::string path = folder.File("wendix.dat");
  testing::WriteBytes(path, testing::Concat(FileOf({2, 2, 2, 50, 60, 70}), Hex("AB CD")));

  Settings settings;
  LoadSettings(settings, files);
  EXPECT_EQ(settings, (Settings{2, 2, 2, 50, 60, 70}));
  // The record has no place for the two extra bytes, so the save has to take them from the file
  // already on disk.
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  EXPECT_EQ(testing::ReadBytes(path), testing::Concat(kFirstRunBytes, Hex("AB CD")));
}

TEST(SaveSettings, ASaveFollowedByALoadGivesBackTheRecord) {
  // Every time here is within the loading limits, as a clamped one would not compare equal. The
  // wait of -20 qualifies because it has no lower bound.
  const Settings records[] = {kFirstRunSettings, {1, 2, 1, 10, 1000, 0}, {-7, 123456, 2, 1000, 10, 100},
                              {0, 0, 0, 333, 444, -20}};
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  for (const Settings& saved : records) {
    ASSERT_TRUE(SaveSettings(saved, files).ok);
    Settings loaded;
    LoadSettings(loaded, files);
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(testing::ReadBytes(folder.File("wendix.dat")).size(), kSettingsFileSize);
  }
}

TEST(SaveSettings, AFailedReplaceIsReportedAndLeavesTheOldFile) {
  FakeFileSystem files;
  const Bytes old = FileOf({1, 2, 1, 150, 250, 20});
  files.files[kSettingsPath] = old;
  files.replaceFailure = "ﾃﾞｨｽｸの空きが足りません。";
  const SaveResult result = SaveSettings(kFirstRunSettings, files);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "設定を保存できませんでした。\nﾃﾞｨｽｸの空きが足りません。");
  EXPECT_EQ(files.files.at(kSettingsPath), old);
}

TEST(SaveSettings, AnExistingFileThatCannotBeReadIsNotOverwritten) {
  FakeFileSystem files;
  // The three extra bytes could not be carried over from an unreadable file, so replacing it would
  // lose them. Hence the save must refuse before any replace is attempted.
  const Bytes old = testing::Concat(FileOf({1, 2, 1, 150, 250, 20}), Hex("01 02 03"));
  files.files[kSettingsPath] = old;
  files.unreadable.insert(kSettingsPath);
  const SaveResult result = SaveSettings(kFirstRunSettings, files);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "設定を保存できませんでした。\n設定ﾌｧｲﾙを読み込めません。");
  EXPECT_EQ(files.replaceCalls, 0);
  EXPECT_EQ(files.files.at(kSettingsPath), old);
}

TEST(SaveSettings, AFolderThatIsMissingOrNotAFolderIsReported) {
  testing::TempFolder folder;
  // A plain file standing where the folder should be must give the same reason as a missing
  // folder, and its single byte must survive.
  testing::WriteBytes(folder.File("plain-file"), Hex("00"));
  const struct {
    std::string folder;
    std::string reason;
  } cases[] = {
      {folder.File("missing"), "設定を保存できませんでした。\nﾌｫﾙﾀﾞが見つかりません。\n" + folder.File("missing") + "/"},
      {folder.File("plain-file"),
       "設定を保存できませんでした。\nﾌｫﾙﾀﾞが見つかりません。\n" + folder.File("plain-file") + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    testing::FolderFileSystem files(c.folder);
    const SaveResult result = SaveSettings(kFirstRunSettings, files);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(JapaneseText(result.reason), c.reason);
  }
  EXPECT_EQ(testing::ReadBytes(folder.File("plain-file")), Hex("00"));
}

// Writes beyond a file size limit fail as on a full disk, for root too.
TEST(SaveSettings, AWriteThatFailsLeavesTheOldFileAndNoTemporaryFile) {
  testing::TempFolder folder;
  testing::FolderFileSystem files(folder.path().string());
  const std::string path = folder.File("wendix.dat");
  const Bytes old = FileOf({1, 1, 1, 111, 222, 33});
  testing::WriteBytes(path, old);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. When it is ignored, the write that crosses the limit
  // fails with an error instead, which the save can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  // Four bytes are fewer than the 18 of the record, so the write cannot complete. Only the soft
  // limit is lowered, so it can be raised again without privileges.
  tiny.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const SaveResult result = SaveSettings(kFirstRunSettings, files);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "設定を保存できませんでした。\nﾌｧｲﾙが大きすぎます。\n" + path);
  EXPECT_EQ(testing::ReadBytes(path), old);
  // The one entry left is the old file; a partly written temporary would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Without the right to mount: a user namespace of our own, in which we are root
// (our user and group mapped to 0, as files need a mapped owner), with a mount
// namespace inside it.
bool EnterUserAndMountNamespace() {
  // The ids must be read before unshare, since in the new namespace they are unmapped until these
  // lines are written. The format is inside id, outside id, count: user 1000 gives "0 1000 1".
  const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
  const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  auto write = [](const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    // Closing flushes the buffer, so a write refused by the kernel shows in the stream state only
    // after this.
    out.close();
    return static_cast<bool>(out);
  };
  // The order matters: without privileges in the parent namespace, the kernel rejects gid_map
  // until setgroups has been denied.
  return write("/proc/self/setgroups", "deny") && write("/proc/self/uid_map", uidMap) &&
         write("/proc/self/gid_map", gidMap);
}

// A truly read-only folder: a tmpfs mounted read-only in a mount namespace of a
// child process, so nothing outside the child ever sees the mount.
TEST(SaveSettings, AReadOnlyFolderIsReportedAndTheOldFileStays) {
  testing::TempFolder folder;
  const std::string path = folder.File("wendix.dat");
  const Bytes old = FileOf({2, 1, 0, 120, 240, 12});
  // The child leaves only through _exit, so it neither runs the destructor that removes the
  // parent's folder nor continues with the remaining tests. Its verdict travels back as the exit
  // code.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 passed, 1 failed, 77 no mount namespace to be had.
    if (::unshare(CLONE_NEWNS) != 0 && !EnterUserAndMountNamespace()) ::_exit(77);
    // Mounts may be shared between namespaces, so the whole tree is made private first; otherwise
    // the tmpfs could propagate to the parent.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(77);
    // The old file has to be written between the two mounts: the tmpfs hides the folder's earlier
    // content, and after the remount nothing can be written.
    testing::WriteBytes(path, old);
    if (::mount(nullptr, folder.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) ::_exit(77);
    testing::FolderFileSystem files(folder.path().string());
    const SaveResult result = SaveSettings(kFirstRunSettings, files);
    const bool passed = !result.ok &&
                        JapaneseText(result.reason) == "設定を保存できませんでした。\nﾌｫﾙﾀﾞは読み取り専用です。\n" +
                                             folder.path().string() + "/" &&
                        testing::ReadBytes(path) == old;
    ::_exit(passed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so it fails here rather than being taken for a
  // skip or a pass.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) BRELLIX_SKIP_OR_FAIL("no mount namespace available");
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace brellix
