// Where the program keeps its files on Windows, worked out through Windows' own
// file calls: beside the program when it may write there and it is not an
// installed copy, else in %APPDATA%\brellix\, which the first save makes.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/win32_file_system.h"
#include "store/app_folder.h"
#include "store/settings.h"
#include "store/store_test_support.h"

namespace brellix {
namespace {

using testing::TempFolder;

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Windows' file system with the program placed in another folder: every call
// but the executable's folder goes to Windows.
class ProgramPlacedIn final : public FileSystem {
 public:
  explicit ProgramPlacedIn(std::string folder) : folder_(std::move(folder)) {}
  bool FileExists(const std::string& path) override { return files_.FileExists(path); }
  std::unique_ptr<FileReader> OpenFile(const std::string& path) override { return files_.OpenFile(path); }
  FileResult ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    return files_.ReplaceContents(path, bytes);
  }
  FileResult ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) override {
    return files_.ReplaceHead(path, head);
  }
  FileResult RemoveFile(const std::string& path) override { return files_.RemoveFile(path); }
  std::string ExecutableFolder() override { return folder_; }
  bool FolderWritable(const std::string& folder) override { return files_.FolderWritable(folder); }
  FileResult MakeFolder(const std::string& folder) override { return files_.MakeFolder(folder); }
  std::string ConfigFolder() override { return files_.ConfigFolder(); }

 private:
  Win32FileSystem files_;
  std::string folder_;
};

void Touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "x";
}

// %APPDATA%\brellix\ of the test's wine prefix, moved aside for the test and put back after it.
class AppFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appData_ = Win32FileSystem().ConfigFolder();
    ASSERT_FALSE(appData_.empty());
    perUser_ = std::filesystem::path(WideFromPath(appData_ + "/brellix"));
    aside_ = perUser_;
    aside_ += L".before-test";
    std::error_code ignored;
    std::filesystem::remove_all(aside_, ignored);
    if (std::filesystem::exists(perUser_)) std::filesystem::rename(perUser_, aside_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(perUser_, ignored);
    if (std::filesystem::exists(aside_)) std::filesystem::rename(aside_, perUser_, ignored);
  }
  static std::wstring WideFromPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
  }
  std::string PerUserFolder() const { return appData_ + "/brellix/"; }

  TempFolder folder;
  std::string appData_;
  std::filesystem::path perUser_;
  std::filesystem::path aside_;
};

TEST_F(AppFolderTest, AWritablePortableCopyKeepsItsFilesBesideTheProgramThroughAJapanesePath) {
  const std::filesystem::path program = folder.path() / u8"モールス" / "brellix";
  Touch(program / "brellix.exe");
  Touch(program / "wendix.hlp");
  ProgramPlacedIn files(Utf8(program));
  EXPECT_EQ(DataFolder(files), Utf8(program) + "/");
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  EXPECT_EQ(std::filesystem::file_size(program / "wendix.dat"), 18U);
  EXPECT_FALSE(std::filesystem::exists(perUser_));
}

TEST_F(AppFolderTest, AnInstalledCopyKeepsItsFilesInTheUsersAppDataEvenWhereItMayWrite) {
  // Its help file in ..\share\brellix\, none beside it.
  const std::filesystem::path prefix = folder.path() / "Brellix";
  Touch(prefix / "bin" / "brellix.exe");
  Touch(prefix / "share" / "brellix" / "wendix.hlp");
  ProgramPlacedIn files(Utf8(prefix / "bin"));
  EXPECT_EQ(DataFolder(files), PerUserFolder());
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  EXPECT_EQ(std::filesystem::file_size(perUser_ / "wendix.dat"), 18U);
  EXPECT_FALSE(std::filesystem::exists(prefix / "bin" / "wendix.dat"));
}

TEST_F(AppFolderTest, AFolderThatCannotBeWrittenSendsTheFilesToTheUsersAppData) {
  // The Z: drive's /proc: a folder where even the administrator can make no file
  // (as Program Files is for a standard user).
  ProgramPlacedIn files("Z:/proc");
  ASSERT_FALSE(files.FolderWritable("Z:/proc/"));
  EXPECT_EQ(DataFolder(files), PerUserFolder());
  EXPECT_FALSE(std::filesystem::exists(perUser_));  // made by the first save, not before
  ASSERT_TRUE(SaveSettings(kFirstRunSettings, files).ok);
  EXPECT_EQ(std::filesystem::file_size(perUser_ / "wendix.dat"), 18U);
}

TEST_F(AppFolderTest, FilesAlreadyBesideTheProgramStayInUseThere) {
  // The custom code file beside it wins over the look of an installed copy.
  const std::filesystem::path program = folder.path() / "portable";
  Touch(program / "brellix.exe");
  Touch(program / "custom.dat");
  Touch(program.parent_path() / "share" / "brellix" / "wendix.hlp");  // looks installed
  ProgramPlacedIn files(Utf8(program));
  EXPECT_EQ(DataFolder(files), Utf8(program) + "/");
}

}  // namespace
}  // namespace brellix
