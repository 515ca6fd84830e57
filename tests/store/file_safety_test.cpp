// Both data files against what a user's disk may hold: a huge sparse file, a
// symbolic link, a read-only file, temporary files of a killed save, and every
// single byte of the code page.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "store/custom_codes.h"
#include "store/settings.h"
#include "store_test_support.h"

namespace brellix {
namespace {

using testing::Bytes;
using testing::Hex;
namespace fs = std::filesystem;

constexpr off_t k100GB = off_t{100} * 1024 * 1024 * 1024;
const Bytes kOldSettings = Hex("01 00 00 00  01 00 00 00  02 00 00 00  78 00  F0 00  0C 00");
const Bytes kNewSettingsHead = Hex("00 00 00 00  02 00 00 00  01 00 00 00  64 00  C8 00  0A 00");

// A file of the given size whose first bytes are `head` and whose rest is a hole.
void MakeSparse(const std::string& path, const Bytes& head, off_t size) {
  testing::WriteBytes(path, head);
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info;
}

class FileSafety : public ::testing::Test {
 protected:
  testing::TempFolder folder;
  testing::FolderFileSystem files{folder.path().string()};
  std::string settingsPath = folder.File("wendix.dat");
  std::string codesPath = folder.File("custom.dat");
};

TEST_F(FileSafety, A100GBSparseSettingsFileLoadsFromItsFirst18BytesAndSavesQuickly) {
  MakeSparse(settingsPath, kOldSettings, k100GB);
  Settings settings;
  LoadSettings(settings, files);
  EXPECT_EQ(settings, (Settings{1, 1, 2, 120, 240, 12}));

  // The tail is copied as it is, holes as holes: no 100 GB of zeros are written.
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  const struct stat after = StatOf(settingsPath);
  EXPECT_EQ(after.st_size, k100GB);
  EXPECT_LT(after.st_blocks * 512, 1024 * 1024);
  EXPECT_EQ(ReadFileHead(files, settingsPath, 20), testing::Concat(kNewSettingsHead, Hex("00 00")));
}

TEST_F(FileSafety, ASettingsTailWithDataIsKeptByteForByte) {
  Bytes tail(300000);
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<std::uint8_t>(i * 13 + 1);
  testing::WriteBytes(settingsPath, testing::Concat(kOldSettings, tail));
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  EXPECT_EQ(testing::ReadBytes(settingsPath), testing::Concat(kNewSettingsHead, tail));
}

// Such a file is not read, and it is not replaced either: it may be the user's.
TEST_F(FileSafety, A100GBSparseCustomCodeFileIsNotReadAndGivesTheBlankEntryMarkedUnread) {
  MakeSparse(codesPath, Hex("01 00 01 2D 01 61"), k100GB);
  CustomCodeTable table;
  LoadCustomCodes(table, files);
  CustomCodeTable unread = CustomCodeTable::Blank();
  unread.fileUnread = true;
  EXPECT_EQ(table, unread);
  EXPECT_FALSE(SaveCustomCodes(table, files).ok);
  EXPECT_EQ(fs::file_size(codesPath), static_cast<std::uintmax_t>(k100GB));
}

// The largest file any count can need is still read; one byte more is refused.
TEST_F(FileSafety, TheCustomCodeFileSizeLimitIsTheLargestFileACountCanNeed) {
  MakeSparse(codesPath, Hex("01 00 01 2D 01 61"), static_cast<off_t>(kMaxCustomCodeFileSize));
  CustomCodeTable table;
  LoadCustomCodes(table, files);
  EXPECT_EQ(table, (CustomCodeTable{{"-"}, {"a"}}));
  ASSERT_EQ(::truncate(codesPath.c_str(), static_cast<off_t>(kMaxCustomCodeFileSize) + 1), 0);
  LoadCustomCodes(table, files);
  CustomCodeTable unread = CustomCodeTable::Blank();
  unread.fileUnread = true;
  EXPECT_EQ(table, unread);
}

// Settings kept in a dotfiles folder through a link: the save goes to the target.
TEST_F(FileSafety, ASaveThroughASymlinkReplacesTheTargetAndKeepsTheLink) {
  const fs::path dotfiles = folder.path() / "dotfiles";
  fs::create_directory(dotfiles);
  const struct {
    std::string name;
    std::function<SaveResult()> save;
    Bytes saved;
  } cases[] = {
      {"custom.dat", [&] { return SaveCustomCodes(CustomCodeTable{{"-"}, {"b"}}, files); }, Hex("01 00 01 2D 01 62")},
      {"wendix.dat", [&] { return SaveSettings(kFirstRunSettings, files); }, kNewSettingsHead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = (dotfiles / ("brellix-" + c.name)).string();
    testing::WriteBytes(target, kOldSettings);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink("dotfiles/brellix-" + c.name, folder.File(c.name));  // relative, as users make them
    ASSERT_TRUE(c.save().ok);
    EXPECT_TRUE(fs::is_symlink(folder.File(c.name)));
    EXPECT_EQ(testing::ReadBytes(target), c.saved);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), {}), 2);  // no temporary file left
}

TEST_F(FileSafety, ALinkToAFileNotYetThereCreatesTheTarget) {
  fs::create_symlink(folder.File("elsewhere.dat"), codesPath);
  ASSERT_TRUE(SaveCustomCodes(CustomCodeTable::Blank(), files).ok);
  EXPECT_TRUE(fs::is_symlink(codesPath));
  EXPECT_EQ(testing::ReadBytes(folder.File("elsewhere.dat")), Hex("01 00 00 00"));
}

TEST_F(FileSafety, ALoopOfLinksIsRefusedWithAReason) {
  fs::create_symlink(folder.File("b"), codesPath);
  fs::create_symlink(codesPath, folder.File("b"));
  const SaveResult result = SaveCustomCodes(CustomCodeTable::Blank(), files);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\nｼﾝﾎﾞﾘｯｸ ﾘﾝｸが循環しています。\n" + codesPath);
}

// A file whose mode forbids writing is the user's "do not change": refused, for root too.
TEST_F(FileSafety, AReadOnlyFileIsRefusedWithAReasonAndNotReplaced) {
  const struct {
    std::string path;
    std::function<SaveResult()> save;
    std::string reason;
  } cases[] = {
      {codesPath, [&] { return SaveCustomCodes(CustomCodeTable::Blank(), files); },
       "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\nﾌｧｲﾙは書き込み禁止になっています。\n" + codesPath},
      {settingsPath, [&] { return SaveSettings(kFirstRunSettings, files); },
       "設定を保存できませんでした。\nﾌｧｲﾙは書き込み禁止になっています。\n" + settingsPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    testing::WriteBytes(c.path, kOldSettings);
    ASSERT_EQ(::chmod(c.path.c_str(), 0444), 0);
    const ino_t inode = StatOf(c.path).st_ino;
    const SaveResult result = c.save();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(JapaneseText(result.reason), c.reason);
    EXPECT_EQ(testing::ReadBytes(c.path), kOldSettings);
    EXPECT_EQ(StatOf(c.path).st_ino, inode);
  }
}

// Something other than a file under the file's name (a FIFO, here also reached
// through a link) is the user's, not ours to replace: refused with a reason, kept.
TEST_F(FileSafety, AFifoInTheFilesPlaceIsRefusedWithAReasonAndKept) {
  const std::string fifo = folder.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;   // what the save finds under the file's name
    std::string named;  // what the reason names
  } cases[] = {{codesPath, codesPath}, {settingsPath, fifo}};
  ASSERT_EQ(::mkfifo(codesPath.c_str(), 0600), 0);
  fs::create_symlink("pipe", settingsPath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ino_t inode = StatOf(c.named).st_ino;
    const SaveResult result = c.path == codesPath ? SaveCustomCodes(CustomCodeTable::Blank(), files)
                                                  : SaveSettings(kFirstRunSettings, files);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(JapaneseText(result.reason).ends_with("\n同じ名前でﾌｧｲﾙ以外のものがあります。\n" + c.named)) << result.reason;
    EXPECT_TRUE(fs::is_fifo(c.named));
    EXPECT_EQ(StatOf(c.named).st_ino, inode);
  }
}

// A head replace keeps the old file's tail, so a file that is there but cannot be
// opened is left as it is: one its mode keeps from being read (root may still read
// it, and is then refused as its mode forbids writing), and a socket, which no one can open.
TEST_F(FileSafety, AHeadReplaceOfAFileThatCannotBeOpenedFailsAndLeavesIt) {
  testing::WriteBytes(settingsPath, kOldSettings);
  ASSERT_EQ(::chmod(settingsPath.c_str(), 0), 0);
  const std::string socketPath = folder.File("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(listener);

  for (const std::string& path : {settingsPath, socketPath}) {
    SCOPED_TRACE(path);
    const struct stat before = StatOf(path);
    EXPECT_FALSE(files.ReplaceHead(path, kNewSettingsHead).ok);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  ASSERT_EQ(::chmod(settingsPath.c_str(), 0600), 0);
  EXPECT_EQ(testing::ReadBytes(settingsPath), kOldSettings);
  EXPECT_EQ(JapaneseText(files.ReplaceHead(socketPath, kNewSettingsHead).reason), "ﾌｧｲﾙを読み込めません。\n" + socketPath);
}

// A save killed midway leaves its temporary file; the next save of that file removes
// it, but not the temporary file of a save still running, nor other files.
TEST_F(FileSafety, TemporaryFilesOfAKilledSaveAreRemovedByTheNextSave) {
  const std::string left = folder.File(".custom.dat.4242.0.tmp");
  testing::WriteBytes(left, Hex("01 00"));
  const std::string otherFile = folder.File(".wendix.dat.4242.0.tmp");
  testing::WriteBytes(otherFile, Hex("01"));
  const std::string busy = folder.File(".custom.dat.77.1.tmp");
  testing::WriteBytes(busy, Hex("02"));
  const std::string unrelated = folder.File("custom.dat.tmp");
  testing::WriteBytes(unrelated, Hex("03"));

  // A save that still runs holds the lock on its temporary file.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  ASSERT_TRUE(SaveCustomCodes(CustomCodeTable::Blank(), files).ok);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);

  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(busy));
  EXPECT_TRUE(fs::exists(otherFile));  // another file's: left for that file's save
  EXPECT_TRUE(fs::exists(unrelated));
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  EXPECT_FALSE(fs::exists(otherFile));
}

// A save really killed while it writes: whatever the moment, the next save leaves
// only the file itself, and the file is either the old or the new one.
TEST_F(FileSafety, SavesKilledAtRandomMomentsLeaveNothingBehindAfterTheNextSave) {
  CustomCodeTable big;
  for (int i = 0; i < 20000; ++i) {
    big.CustomCodes.push_back(std::string(100, '-'));
    big.CustomTexts.push_back(std::string(100, 'a'));
  }
  const Bytes old = Hex("01 00 01 2D 01 61");
  testing::WriteBytes(codesPath, old);
  for (int kill = 0; kill < 20; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) SaveCustomCodes(big, files);
    }
    ::usleep(static_cast<useconds_t>(2000 + kill * 1500));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(SaveCustomCodes(CustomCodeTable{{"-"}, {"z"}}, files).ok);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
  EXPECT_EQ(testing::ReadBytes(codesPath), Hex("01 00 01 2D 01 7A"));
}

// Strings of single bytes, every byte that is a character on its own, are read
// and written back byte for byte.
TEST_F(FileSafety, AFileOfEverySingleByteCharacterIsSavedBackByteForByte) {
  Bytes file = Hex("02 00");
  Bytes first, second;
  for (int b = 0; b < 256; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead) continue;
    (b < 0x80 ? first : second).push_back(static_cast<std::uint8_t>(b));
  }
  ASSERT_EQ(first.size() + second.size(), 196u);
  file.push_back(1);
  file.push_back(0x2D);
  file.push_back(static_cast<std::uint8_t>(first.size()));
  file.insert(file.end(), first.begin(), first.end());
  file.push_back(1);
  file.push_back(0xA5);
  file.push_back(static_cast<std::uint8_t>(second.size()));
  file.insert(file.end(), second.begin(), second.end());
  testing::WriteBytes(codesPath, file);

  CustomCodeTable table;
  LoadCustomCodes(table, files);
  ASSERT_EQ(table.CustomCodes.size(), 2u);
  ASSERT_TRUE(SaveCustomCodes(table, files).ok);
  EXPECT_EQ(testing::ReadBytes(codesPath), file);
}

}  // namespace
}  // namespace brellix
