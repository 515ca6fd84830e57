/*
 * Runs the POSIX file facility against a real temporary folder, since links, pipes and permission
 * bits need a real file system. Each test gets a new fixture, so the entry counts start from an
 * empty folder. Files are set up directly through the standard library or system calls, then the
 * facility acts on them, and the disk is checked afterwards for contents, mode and stray entries.
 */
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store_test_support.h"

namespace brellix {
namespace {

using testing::Hex;
// As the byte limit of a read this cuts nothing off, so the comparisons cover whole files.
constexpr std::size_t kAll = SIZE_MAX;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Counts direct entries only; a temporary left beside one file would make it 2.
  std::size_t EntriesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder.path()), {}));
  }
  // Follows links, and masks off the file type so that only permission and special bits are
  // compared.
  mode_t ModeOf(const std::string& path) const {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
  testing::TempFolder folder;
  PosixFileSystem files;
};

TEST_F(PosixFileSystemTest, OnlyRegularFilesExistAndCanBeRead) {
  testing::WriteBytes(folder.File("plain"), Hex("01 02"));
  std::filesystem::create_directory(folder.File("sub"));
  // Opening a pipe for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder.File("plain"), folder.File("link"));

  EXPECT_TRUE(files.FileExists(folder.File("plain")));
  EXPECT_TRUE(files.FileExists(folder.File("link")));
  EXPECT_FALSE(files.FileExists(folder.File("sub")));
  EXPECT_FALSE(files.FileExists(folder.File("fifo")));
  EXPECT_FALSE(files.FileExists(folder.File("missing")));

  EXPECT_EQ(ReadFileHead(files, folder.File("plain"), kAll), Hex("01 02"));
  EXPECT_EQ(ReadFileHead(files, folder.File("link"), kAll), Hex("01 02"));
  EXPECT_EQ(ReadFileHead(files, folder.File("sub"), kAll), std::nullopt);
  EXPECT_EQ(ReadFileHead(files, folder.File("fifo"), kAll), std::nullopt);  // and does not wait for a writer
  EXPECT_EQ(ReadFileHead(files, folder.File("missing"), kAll), std::nullopt);
}

TEST_F(PosixFileSystemTest, ReplaceWritesTheWholeFileAndLeavesNoTemporary) {
  const std::string path = folder.File("data");
  testing::Bytes big(200000);
  // The values wrap at 256 (i = 37 gives 259, stored as 3), so shifted or missing blocks show up.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(files.ReplaceContents(path, big).ok);
  EXPECT_EQ(ReadFileHead(files, path, kAll), big);
  // Much shorter than the first contents, so any leftover tail would show.
  ASSERT_TRUE(files.ReplaceContents(path, Hex("AA")).ok);
  EXPECT_EQ(testing::ReadBytes(path), Hex("AA"));
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(PosixFileSystemTest, ReplaceKeepsTheOldFilesPermissions) {
  const std::string path = folder.File("data");
  // The mask is process-wide; fixing it makes the expected 0644 independent of the caller's shell.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(files.ReplaceContents(path, Hex("01")).ok);
  EXPECT_EQ(ModeOf(path), 0644u);
  // 0600 differs from the 0644 a new file gets, so finding it afterwards shows the mode was
  // carried over.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(files.ReplaceContents(path, Hex("02")).ok);
  EXPECT_EQ(ModeOf(path), 0600u);
  ::umask(mask);
}

TEST_F(PosixFileSystemTest, ReplaceOverAFolderFailsAndLeavesIt) {
  const std::string path = folder.File("sub");
  std::filesystem::create_directory(path);
  const FileResult result = files.ReplaceContents(path, Hex("01"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "同じ名前のﾌｫﾙﾀﾞがあります。\n" + path);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // The one entry is the folder itself: the failed replace left no temporary.
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(PosixFileSystemTest, DeleteRemovesAFileAndAcceptsAnAbsentOne) {
  const std::string path = folder.File("data");
  testing::WriteBytes(path, Hex("01"));
  EXPECT_TRUE(files.RemoveFile(path).ok);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(files.RemoveFile(path).ok);

  // The folder is empty, so the refusal comes from its being a folder, not from its contents.
  std::filesystem::create_directory(path);
  const FileResult result = files.RemoveFile(path);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "同じ名前のﾌｫﾙﾀﾞがあります。\n" + path);
}

}  // namespace
}  // namespace brellix
