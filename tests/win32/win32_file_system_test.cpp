// The program's files on Windows: a replace is whole or leaves the old file,
// wide paths, the folders the program's files may live in.
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "store/store_test_support.h"

namespace brellix {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Gives the path as UTF-8 with forward slashes, the form the tests here pass to the file system
// calls. The copy is needed because u8string holds char8_t, which does not convert to std::string;
// path.string() would go through the ANSI code page and could lose Japanese names.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// The file's bytes, read through its wide path (a narrow one is in the ANSI code page).
Bytes ReadWide(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because a directory iterator promises no order, so tests can compare the whole list.
// Names starting with a dot are listed too, which is how a leftover temporary shows up.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(Utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of non-ASCII UTF-8 text would be where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class Win32FileSystemTest : public ::testing::Test {
 protected:
  TempFolder folder;
  Win32FileSystem files;
};

TEST_F(Win32FileSystemTest, ReplaceWritesTheWholeFileThroughAWidePathAndLeavesNoTemporary) {
  // A folder named in Japanese, as a user's folder may be.
  const std::filesystem::path japanese = folder.path() / std::filesystem::path(u8"設定ﾌｫﾙﾀﾞ");
  ASSERT_TRUE(files.MakeFolder(Utf8(japanese)).ok);
  const std::string path = Utf8(japanese / "custom.dat");
  EXPECT_FALSE(files.FileExists(path));
  const Bytes first = {0x01, 0x00, 0x01, 0xA5};
  ASSERT_TRUE(files.ReplaceContents(path, first).ok);
  // Shorter than the first contents, so bytes left over from an overwrite in place would show:
  // four bytes must become two, not 02 03 01 A5.
  const Bytes second = {0x02, 0x03};
  ASSERT_TRUE(files.ReplaceContents(path, second).ok);
  EXPECT_TRUE(files.FileExists(path));
  EXPECT_EQ(ReadWide(japanese / "custom.dat"), second);
  // The limit of 100 is beyond the file's end; the read gives just the two bytes there are.
  EXPECT_EQ(ReadFileHead(files, path, 100), second);
  EXPECT_EQ(Entries(japanese), std::vector<std::string>{"custom.dat"});
}

TEST_F(Win32FileSystemTest, ReplaceHeadKeepsTheOldFilesTail) {
  const std::string path = folder.File("wendix.dat");
  Bytes old(200000);
  // The pattern makes a moved tail visible: neighbouring bytes differ by 7 and the values repeat
  // only every 256 bytes. Byte 2 is 14 and byte 37 is 3 (259 modulo 256).
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(path, old);
  ASSERT_TRUE(files.ReplaceHead(path, {0xAA, 0xBB}).ok);
  Bytes expected = old;
  expected[0] = 0xAA;
  expected[1] = 0xBB;
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(Win32FileSystemTest, AReadOnlyFileOrAFolderUnderTheNameIsRefusedAndLeft) {
  const std::string readOnly = folder.File("wendix.dat");
  WriteBytes(readOnly, {0x01});
  ASSERT_TRUE(SetFileAttributesW(std::filesystem::path(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
  const FileResult refused = files.ReplaceContents(readOnly, {0x02});
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.reason.empty());
  // Cleared once the refusal is recorded, since Windows does not delete a file while it carries
  // the read-only attribute.
  SetFileAttributesW(std::filesystem::path(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(readOnly), Bytes{0x01});

  const std::string aFolder = folder.File("custom.dat");
  std::filesystem::create_directory(aFolder);
  EXPECT_FALSE(files.ReplaceContents(aFolder, {0x02}).ok);
  // A folder under the name does not count as a file.
  EXPECT_FALSE(files.FileExists(aFolder));
  EXPECT_TRUE(std::filesystem::is_directory(aFolder));
  // The full listing also shows that neither refused replace left a temporary behind.
  EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{"custom.dat", "wendix.dat"}));
}

TEST_F(Win32FileSystemTest, TemporariesOfAKilledSaveGoAndOnesOfARunningSaveStay) {
  const std::string path = folder.File("custom.dat");
  WriteBytes(folder.File(".custom.dat.1.0.tmp"), {0x01});
  // A running save holds its temporary open and lets no one delete it.
  WriteBytes(folder.File(".custom.dat.2.0.tmp"), {0x02});
  // The share mode leaves out FILE_SHARE_DELETE, so deleting the file fails for as long as this
  // handle is open.
  HANDLE running = CreateFileW(std::filesystem::path(folder.File(".custom.dat.2.0.tmp")).c_str(), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  // The handle must still be open here. The replace succeeds although one of the two temporaries
  // cannot be removed.
  ASSERT_TRUE(files.ReplaceContents(path, {0x03}).ok);
  CloseHandle(running);
  EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{".custom.dat.2.0.tmp", "custom.dat"}));
}

TEST_F(Win32FileSystemTest, RemoveDeletesAFileAndAcceptsAnAbsentOne) {
  const std::string path = folder.File("custom.dat");
  WriteBytes(path, {0x01});
  EXPECT_TRUE(files.RemoveFile(path).ok);
  EXPECT_FALSE(files.FileExists(path));
  EXPECT_TRUE(files.RemoveFile(path).ok);
  // Here the parent folder is missing as well, which Windows reports with a different error than a
  // missing file; both count as already removed.
  EXPECT_TRUE(files.RemoveFile(folder.File("gone/custom.dat")).ok);
}

TEST_F(Win32FileSystemTest, TheProgramsFolderIsTheExecutablesAndTheConfigurationFolderIsTheUsersAppData) {
  // The build names the folder as the build machine sees it; wine puts it on a drive.
  const std::string executable = Lower(files.ExecutableFolder());
  EXPECT_TRUE(executable.ends_with(Lower(WIN32_TESTS_FOLDER))) << executable;
  EXPECT_EQ(executable.find('\\'), std::string::npos) << executable;

  const std::string config = files.ConfigFolder();
  // Checked first so that the drive part, as in "C:/", is there to be cut out below.
  ASSERT_GE(config.size(), 3U);
  EXPECT_EQ(config.substr(1, 2), ":/") << config;
  // The folder comes without a slash at its end, so a caller adds one before a name.
  EXPECT_TRUE(Lower(config).ends_with("/appdata/roaming")) << config;
  EXPECT_TRUE(files.FolderWritable(config));
}

TEST_F(Win32FileSystemTest, AFolderIsWritableOnlyWhenItExistsAndAFileCanBeMadeThere) {
  EXPECT_TRUE(files.FolderWritable(Utf8(folder.path())));
  EXPECT_TRUE(Entries(folder.path()).empty());  // the probe is gone again
  // Asking about a missing folder answers false.
  EXPECT_FALSE(files.FolderWritable(folder.File("gone")));
  WriteBytes(folder.File("a file"), {0x01});
  EXPECT_FALSE(files.FolderWritable(folder.File("a file")));
  // Made with its missing parents; an existing folder is no failure.
  const std::string deep = folder.File("a/b/c");
  EXPECT_TRUE(files.MakeFolder(deep).ok);
  EXPECT_TRUE(files.MakeFolder(deep).ok);
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  // The parent "a file" is a file, so no folder can be made under it and the call must report
  // failure.
  EXPECT_FALSE(files.MakeFolder(folder.File("a file/d")).ok);
}

}  // namespace
}  // namespace brellix
