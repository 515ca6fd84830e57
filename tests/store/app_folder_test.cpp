/*
 * Checks which folders the program uses for its own files, its data files and its help file. Most
 * tests set up a FakeFileSystem, whose executable sits in /opt/brellix by default, and compare the
 * path that comes back as a plain string. The DataFolderOnDisk tests repeat the choice on real
 * folders, where the file mode and the environment decide. They change HOME and XDG_CONFIG_HOME
 * for the whole process, so the fixture saves both before a test and puts them back after it.
 */
#include "store/app_folder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/fake/fake_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "store/settings.h"
#include "store_test_support.h"

namespace brellix {
namespace {

TEST(AppFolder, EndsInExactlyOneSlash) {
  const struct {
    std::string executableFolder;
    std::string appFolder;
  } cases[] = {
      {"/opt/brellix", "/opt/brellix/"},
      {"/opt/brellix/", "/opt/brellix/"},
      {"/", "/"},
      {"/home/ユーザー/ﾂｰﾙ", "/home/ユーザー/ﾂｰﾙ/"},
      {"", "./"},  // the folder could not be found out: the working folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executableFolder);
    FakeFileSystem files;
    files.executableFolder = c.executableFolder;
    EXPECT_EQ(AppFolder(files), c.appFolder);
  }
}

// The same file system object is asked twice with a changed folder in between, so a result cached
// from the first call would fail here.
TEST(AppFolder, IsWorkedOutAnewOnEveryCall) {
  FakeFileSystem files;
  EXPECT_EQ(AppFolder(files), "/opt/brellix/");
  files.executableFolder = "/usr/local/bin";
  EXPECT_EQ(AppFolder(files), "/usr/local/bin/");
}

TEST(AppFolder, IsTheFolderOfTheRunningExecutable) {
  PosixFileSystem files;
  // Both sides are made canonical, since the folder found at run time may differ from the built-in
  // one by a symbolic link or by spelling. canonical throws if either folder does not exist.
  EXPECT_EQ(std::filesystem::canonical(files.ExecutableFolder()), std::filesystem::canonical(STORE_TESTS_FOLDER));
  EXPECT_EQ(AppFolder(files), files.ExecutableFolder() + "/");
}

TEST(AppFolder, TheProgramsFilesHaveTheirFixedNames) {
  FakeFileSystem files;
  EXPECT_EQ(AppFolder(files) + kSettingsFileName, "/opt/brellix/wendix.dat");
  EXPECT_EQ(AppFolder(files) + kCustomCodeFileName, "/opt/brellix/custom.dat");
  EXPECT_EQ(AppFolder(files) + kHelpFileName, "/opt/brellix/wendix.hlp");
}

// The program's folder holds the data files when it already does, or when it can
// take them and is not an installed copy; otherwise the user's configuration folder.
TEST(DataFolder, ChoosesTheProgramsFolderOrTheConfigurationFolder) {
  // A data file beside the program outranks the other conditions: with wendix.dat there, the
  // program's folder wins even when it is read-only or the help file lies in share. An unknown
  // configuration folder also gives the program's folder, read-only or not, because there is
  // nowhere else to go.
  const struct {
    const char* name;
    bool writable;
    std::vector<std::string> files;
    std::string config;
    std::string dataFolder;
  } cases[] = {
      {"writable, empty", true, {}, "/home/user/.config", "/opt/brellix/"},
      {"writable, installed copy", true, {"/opt/brellix/../share/brellix/wendix.hlp"}, "/home/user/.config",
       "/home/user/.config/brellix/"},
      {"writable, help beside and in share", true,
       {"/opt/brellix/wendix.hlp", "/opt/brellix/../share/brellix/wendix.hlp"}, "/c", "/opt/brellix/"},
      {"read-only, empty", false, {}, "/home/user/.config", "/home/user/.config/brellix/"},
      {"read-only, with wendix.dat", false, {"/opt/brellix/wendix.dat"}, "/home/user/.config", "/opt/brellix/"},
      {"read-only, with custom.dat", false, {"/opt/brellix/custom.dat"}, "/home/user/.config", "/opt/brellix/"},
      {"installed, with wendix.dat", true,
       {"/opt/brellix/wendix.dat", "/opt/brellix/../share/brellix/wendix.hlp"}, "/c", "/opt/brellix/"},
      {"read-only, configuration folder with a slash", false, {}, "/x/conf/", "/x/conf/brellix/"},
      {"read-only, no configuration folder known", false, {}, "", "/opt/brellix/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    if (!c.writable) files.writableFolders.clear();
    // The files are empty: their presence alone decides, not what is in them.
    for (const std::string& path : c.files) files.files[path] = {};
    files.configFolder = c.config;
    EXPECT_EQ(DataFolder(files), c.dataFolder);
  }
}

// One fake gains the two files step by step, the share copy first, so the last check shows that
// the file beside the program wins when both exist.
TEST(HelpFilePath, BesideTheProgramElseInTheInstalledShareFolder) {
  FakeFileSystem files;
  EXPECT_EQ(HelpFilePath(files), "/opt/brellix/wendix.hlp");  // neither: the viewer names this one
  files.files["/opt/brellix/../share/brellix/wendix.hlp"] = {};
  EXPECT_EQ(HelpFilePath(files), "/opt/brellix/../share/brellix/wendix.hlp");
  files.files["/opt/brellix/wendix.hlp"] = {};
  EXPECT_EQ(HelpFilePath(files), "/opt/brellix/wendix.hlp");
}

// The same choice on real folders, with the configuration folder from the environment.
class DataFolderOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      // The value is copied into a string because a later setenv or unsetenv may invalidate the
      // pointer that getenv returned. A null pointer is kept as nullopt, so that an unset variable
      // is told apart from one set to an empty string.
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Just the program's folder is made. The home folder stays absent, which the test of the first
    // save relies on.
    std::filesystem::create_directories(program_);
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    ::chmod(program_.c_str(), 0755);
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1); else ::unsetenv(name.c_str());
    }
  }
  // Must stay the first member: program_ and home_ are initialized from it, and members are
  // initialized in the order of their declaration.
  testing::TempFolder root_;
  std::string program_ = root_.File("program");
  std::string home_ = root_.File("home");
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DataFolderOnDisk, FollowsTheFolderModeAndXdgConfigHome) {
  const struct {
    const char* name;
    mode_t programMode;
    const char* xdgConfigHome;  // null: unset
    std::string dataFolder;
  } cases[] = {
      {"writable program folder", 0755, nullptr, program_ + "/"},
      {"read-only program folder, XDG_CONFIG_HOME unset", 0555, nullptr, home_ + "/.config/brellix/"},
      {"read-only program folder, XDG_CONFIG_HOME set", 0555, "/xdg/conf", "/xdg/conf/brellix/"},
      {"read-only program folder, XDG_CONFIG_HOME relative", 0555, "rel", home_ + "/.config/brellix/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(program_.c_str(), c.programMode), 0);
    // Set or unset anew for each case, as the value of the case before would otherwise still be in
    // force. A relative value such as "rel" counts as unset.
    if (c.xdgConfigHome) ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1); else ::unsetenv("XDG_CONFIG_HOME");
    // Replaces nothing but the executable's folder, so the mode of the folder and the environment
    // are still read by the real implementation.
    struct ProgramIn : PosixFileSystem {
      std::string folder;
      std::string ExecutableFolder() override { return folder; }
    } files;
    files.folder = program_;
    EXPECT_EQ(DataFolder(files), c.dataFolder);
  }
}

// A read-only program folder without data files: the first save makes
// ~/.config/brellix/ and the settings live there from then on.
TEST_F(DataFolderOnDisk, TheFirstSaveMakesTheConfigurationFolder) {
  ::unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(::chmod(program_.c_str(), 0555), 0);
  testing::FolderFileSystem files(program_, home_ + "/.config");
  const std::string saved = home_ + "/.config/brellix/wendix.dat";
  // Nothing of the path exists yet, so the save has to make three levels: home, .config and
  // brellix.
  ASSERT_FALSE(std::filesystem::exists(home_));
  ASSERT_TRUE(SaveSettings({1, 2, 0, 150, 300, 20}, files).ok);
  // Three 32-bit numbers, then three 16-bit ones, low byte first: 300 is 0x012C and is stored as
  // 2C 01.
  EXPECT_EQ(testing::ReadBytes(saved),
            testing::Hex("01 00 00 00  02 00 00 00  00 00 00 00  96 00  2C 01  14 00"));
  EXPECT_EQ(std::filesystem::status(home_ + "/.config/brellix").permissions(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_empty(program_));
  Settings loaded;
  LoadSettings(loaded, files);
  EXPECT_EQ(loaded, (Settings{1, 2, 0, 150, 300, 20}));
}

}  // namespace
}  // namespace brellix
