#include "store/app_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake/fake_file_system.h"
#include "platform/posix/posix_file_system.h"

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

TEST(AppFolder, IsWorkedOutAnewOnEveryCall) {
  FakeFileSystem files;
  EXPECT_EQ(AppFolder(files), "/opt/brellix/");
  files.executableFolder = "/usr/local/bin";
  EXPECT_EQ(AppFolder(files), "/usr/local/bin/");
}

TEST(AppFolder, IsTheFolderOfTheRunningExecutable) {
  PosixFileSystem files;
  EXPECT_EQ(std::filesystem::canonical(files.ExecutableFolder()), std::filesystem::canonical(STORE_TESTS_FOLDER));
  EXPECT_EQ(AppFolder(files), files.ExecutableFolder() + "/");
}

TEST(AppFolder, TheProgramsFilesHaveTheirFixedNames) {
  FakeFileSystem files;
  EXPECT_EQ(AppFolder(files) + kSettingsFileName, "/opt/brellix/wendix.dat");
  EXPECT_EQ(AppFolder(files) + kCustomCodeFileName, "/opt/brellix/custom.dat");
  EXPECT_EQ(AppFolder(files) + kHelpFileName, "/opt/brellix/wendix.hlp");
}

}  // namespace
}  // namespace brellix
