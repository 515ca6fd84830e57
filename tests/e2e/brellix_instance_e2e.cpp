// One program per user and desktop: a second start brings the first forward and
// ends, a crashed run's lock does not stop the next start, another desktop of
// the same user runs a program of its own, and without a runtime folder the
// lock lies where no other user can take it, or a window says there is none.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "skip_or_fail.h"

namespace {

using brellix::e2e::Capture;
using brellix::e2e::ChildProcess;
using brellix::e2e::Desktop;
using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;
using brellix::e2e::WriteFileBytes;

namespace fs = std::filesystem;

class InstanceTest : public ProgramTest {
 protected:
  bool IsDialog(const std::string& window) const {
    return X("xprop -id " + window + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
  }
  // Starts the program again where no folder for the lock can be had; the box
  // that says so, or "" when none came.
  std::string StartUnguarded() {
    const fs::path home = folder_ / "home";
    WriteFileBytes(home, {});  // a file: no cache folder can be made in it
    program_.Stop();
    if (!WaitUntil([&] { return MainWindow().empty(); })) return {};
    program_ = StartProgram({}, {"XDG_RUNTIME_DIR=", "XDG_CACHE_HOME=", "HOME=" + home.string()});
    std::string box;
    WaitUntil([&] {
      box = MainWindow();
      return !box.empty() && IsDialog(box);
    });
    return !box.empty() && IsDialog(box) ? box : std::string();
  }
};

constexpr uid_t kNobody = 65534;

// How often the program's windows captioned "Brellix" (the main window and its boxes) are on the desktop.
int BrellixWindows(const std::string& tree) {
  const std::string needle = "\"Brellix\": (\"brellix\" \"org.brellix.Brellix\")";
  int count = 0;
  for (std::size_t at = tree.find(needle); at != std::string::npos; at = tree.find(needle, at + 1)) ++count;
  return count;
}

TEST_F(InstanceTest, ASecondStartShowsTheFirstWindowKeysNothingAndExits0) {
  StartKeying();
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return InNotificationArea(); }));

  ChildProcess second = StartProgram();
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(WaitUntil([&] { return Viewable(mainWindow_) && !TrayIcon().has_value(); }))
      << "the running program's window did not come out of the notification area";
  EXPECT_TRUE(program_.Running());

  desktop_.FocusTarget();
  Key(Source::ShiftLeft, "-");
  EXPECT_TRUE(desktop_.WaitForReceived("t")) << desktop_.Received();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(desktop_.Received(), "t");  // one program keys: one letter per code
}

// The shared temporary folder's brellix-<uid>, made first by another user (as
// any local user may), is not used: the lock goes into the user's own cache
// folder, and a second start still only brings the first forward.
TEST_F(InstanceTest, WithoutARuntimeFolderAFolderAnotherUserMadeFirstIsNotUsed) {
  if (::geteuid() != 0) BRELLIX_SKIP_OR_FAIL("making a folder of another user needs root");
  const fs::path tmp = folder_ / "tmp";
  const fs::path taken = tmp / ("brellix-" + std::to_string(::geteuid()));
  fs::create_directories(taken);
  fs::create_directories(folder_ / "home");
  ASSERT_EQ(::chmod(taken.c_str(), 0777), 0);
  ASSERT_EQ(::chown(taken.c_str(), kNobody, kNobody), 0);
  const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=", "XDG_CACHE_HOME=", "TMPDIR=" + tmp.string(),
                                                "HOME=" + (folder_ / "home").string()};
  program_.Stop();
  ASSERT_TRUE(WaitUntil([&] { return MainWindow().empty(); }));
  program_ = StartProgram({}, environment);
  ASSERT_TRUE(WaitForMainWindow());

  ChildProcess second = StartProgram({}, environment);
  ASSERT_TRUE(WaitUntil([&] { return !second.Running(); })) << "a second program runs beside the first";
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(BrellixWindows(Tree()), 1) << "the second start showed a window";
  StartKeying();
  Key(Source::ShiftLeft, "-");
  Key(Source::ShiftLeft, "･");
  EXPECT_TRUE(desktop_.WaitForReceived("te")) << desktop_.Received();  // one letter per code
  EXPECT_TRUE(fs::is_empty(taken));
}

// Where no folder for the lock can be had, the program runs unguarded and says so in a window.
TEST_F(InstanceTest, WithoutAnyFolderForTheLockAWindowSaysSo) {
  const std::string box = StartUnguarded();
  ASSERT_FALSE(box.empty()) << "no window said so";
  X("xdotool windowfocus --sync " + box + " key Return");
  ASSERT_TRUE(WaitUntil([&] {
    mainWindow_ = MainWindow();
    return !mainWindow_.empty() && !IsDialog(mainWindow_) && Viewable(mainWindow_);
  })) << "the main window did not follow";
  EXPECT_TRUE(program_.Running());
}

// A logout or a service manager ends the program with SIGTERM, whatever box it shows at start.
TEST_F(InstanceTest, SigtermBehindTheBoxOfAnUnguardedStartEndsTheProgram) {
  ASSERT_FALSE(StartUnguarded().empty()) << "no window said so";
  ASSERT_EQ(kill(program_.Pid(), SIGTERM), 0);
  const double took = brellix::e2e::MillisecondsUntilEnded(program_);
  ASSERT_GE(took, 0) << "the program ran on after SIGTERM";
  std::printf("the program ended %.0f ms after SIGTERM behind the box\n", took);
  EXPECT_EQ(program_.Wait(), 0);
  EXPECT_TRUE(MainWindow().empty());
}

// When the X server goes away the program ends (status 1), and its lock and socket go with it.
TEST_F(InstanceTest, LosingTheXServerLeavesNoLockOrSocket) {
  const fs::path runtime = folder_ / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  program_.Stop();
  ASSERT_TRUE(WaitUntil([&] { return MainWindow().empty(); }));
  program_ = StartProgram({}, {"XDG_RUNTIME_DIR=" + runtime.string()});
  ASSERT_TRUE(WaitForMainWindow());
  const std::string key = "brellix-x11-" + desktop_.DisplayName().substr(1);
  ASSERT_TRUE(fs::exists(runtime / (key + ".lock")));
  ASSERT_TRUE(fs::is_socket(runtime / (key + ".socket")));

  desktop_.EndServer();
  ASSERT_GE(brellix::e2e::MillisecondsUntilEnded(program_), 0) << "the program ran on without its display";
  EXPECT_EQ(program_.Wait(), 1);
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(runtime)) left.push_back(entry.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(InstanceTest, ACrashedRunsLockDoesNotStopTheNextStart) {
  ASSERT_EQ(kill(program_.Pid(), SIGKILL), 0);
  program_.Wait();
  ASSERT_TRUE(WaitUntil([&] { return MainWindow().empty(); }));

  program_ = StartProgram();
  EXPECT_TRUE(WaitForMainWindow()) << "the program did not start after a crashed run";
  EXPECT_TRUE(program_.Running());
}

TEST_F(InstanceTest, AnotherDesktopOfTheSameUserRunsAProgramOfItsOwn) {
  Desktop::Options options;
  options.startTarget = false;
  Desktop other(options);
  ChildProcess there = StartProgram({}, {"DISPLAY=" + other.DisplayName()});
  EXPECT_TRUE(WaitUntil([&] {
    return Capture("DISPLAY=" + other.DisplayName() + " xwininfo -root -tree 2>/dev/null")
               .find("\"Brellix\": (\"brellix\" \"org.brellix.Brellix\")") != std::string::npos;
  })) << "no window on the other desktop";
  EXPECT_TRUE(there.Running());
  EXPECT_TRUE(program_.Running());
  there.Stop();
}

}  // namespace
