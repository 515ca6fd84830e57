// The installed program: `cmake --install` into a prefix of the test's own, the
// program started from <prefix>/bin with HOME in a folder of the test's own. It
// finds its help file in <prefix>/share/brellix/ and writes nothing beside itself.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <vector>

#include "program_fixture.h"

namespace {

using brellix::e2e::Capture;
using brellix::e2e::FileBytes;
using brellix::e2e::ProgramTest;
using brellix::e2e::WaitUntil;
namespace fs = std::filesystem;

class InstalledProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brellix-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    ProgramTest::SetUp();
  }
  void TearDown() override {
    ProgramTest::TearDown();
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    }
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }
  // The program folder's copy becomes a link to the installed program, which the
  // system then reports as the running executable.
  void PrepareFolder(const fs::path& folder) override {
    prefix_ = folder / "prefix";
    const std::string log = Capture(std::string(BRELLIX_CMAKE) + " --install " + BRELLIX_BUILD_DIR +
                                    " --prefix " + prefix_.string() + " 2>&1");
    ASSERT_TRUE(fs::exists(prefix_ / "bin/brellix")) << log;
    for (const char* name : {"brellix", "wendix.hlp", "wendix.dat"}) fs::remove(folder / name);
    fs::create_symlink(prefix_ / "bin/brellix", folder / "brellix");
  }

  fs::path home_;
  fs::path prefix_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(InstalledProgramTest, RunsFromThePrefixWithValidDesktopFilesAndReadsTheInstalledHelpFile) {
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(program_.Pid()) + "/exe"), prefix_ / "bin/brellix");
  for (const char* name : {"share/applications/org.brellix.Brellix.desktop",
                           "share/icons/hicolor/scalable/apps/org.brellix.Brellix.svg",
                           "share/metainfo/org.brellix.Brellix.metainfo.xml", "share/brellix/wendix.hlp"}) {
    EXPECT_TRUE(fs::exists(prefix_ / name)) << name;
  }
  const std::string desktop = Capture("desktop-file-validate " +
                                      (prefix_ / "share/applications/org.brellix.Brellix.desktop").string() +
                                      " 2>&1; echo status=$?");
  EXPECT_TRUE(desktop.ends_with("status=0\n")) << desktop;
  const std::string metainfo = Capture("appstreamcli validate --no-net " +
                                       (prefix_ / "share/metainfo/org.brellix.Brellix.metainfo.xml").string() +
                                       " 2>&1; echo status=$?");
  EXPECT_TRUE(metainfo.ends_with("status=0\n")) << metainfo;

  // An old access time shows whether the help file is read (relatime updates it then).
  const fs::path help = prefix_ / "share/brellix/wendix.hlp";
  ASSERT_EQ(Capture("touch -a -d 2001-01-01 " + help.string() + " && echo ok"), "ok\n");
  struct stat before {};
  ASSERT_EQ(stat(help.c_str(), &before), 0);
  X("xdotool windowfocus --sync " + mainWindow_ + " key alt+h");
  ASSERT_TRUE(WaitUntil([&] { return MenuOpen(); })) << "the help menu did not open";
  X("xdotool key h");
  ASSERT_TRUE(WaitUntil([&] { return !ProgramWindow("Brellix ﾍﾙﾌﾟ").empty(); })) << "no help window";
  EXPECT_TRUE(WaitUntil([&] {
    struct stat after {};
    return stat(help.c_str(), &after) == 0 && after.st_atim.tv_sec > before.st_atim.tv_sec;
  })) << "the help file in share/brellix/ was not read";

  // An installed copy keeps its data in ~/.config/brellix/, made by the first save:
  // nothing is written beside the program.
  EXPECT_EQ(std::distance(fs::directory_iterator(prefix_ / "bin"), {}), 1);
  EXPECT_FALSE(fs::exists(home_ / ".config/brellix/wendix.dat"));
}

// The first save of an installed copy makes ~/.config/brellix/ and writes there.
TEST_F(InstalledProgramTest, OptionsOkWritesTheSettingsIntoTheConfigFolder) {
  ASSERT_TRUE(ChooseFromMainMenu("o", [&] { return !ProgramWindow("ｵﾌﾟｼｮﾝ").empty(); }))
      << "the options dialog did not open";
  const fs::path settings = home_ / ".config/brellix/wendix.dat";
  X("xdotool windowfocus --sync " + ProgramWindow("ｵﾌﾟｼｮﾝ") + " key Return");
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindow("ｵﾌﾟｼｮﾝ").empty(); })) << "OK did not close the dialog";
  ASSERT_TRUE(fs::exists(settings));
  // First-run values, as the dialog showed them: roles 0, 2, 1; 100, 200 and 10 ms.
  const std::vector<std::uint8_t> expected{0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 100, 0, 200, 0, 10, 0};
  EXPECT_EQ(FileBytes(settings), expected);
  EXPECT_EQ(fs::status(settings.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(prefix_ / "bin"), {}), 1);
}

}  // namespace
