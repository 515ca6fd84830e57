// One program per user and desktop: a second start brings the first forward and
// ends, a crashed run's lock does not stop the next start, and another desktop
// of the same user runs a program of its own.

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "program_fixture.h"

namespace {

using brellix::e2e::Capture;
using brellix::e2e::ChildProcess;
using brellix::e2e::Desktop;
using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;

using InstanceTest = ProgramTest;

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
               .find("\"Brellix\": (\"brellix\" \"brellix\")") != std::string::npos;
  })) << "no window on the other desktop";
  EXPECT_TRUE(there.Running());
  EXPECT_TRUE(program_.Running());
  there.Stop();
}

}  // namespace
