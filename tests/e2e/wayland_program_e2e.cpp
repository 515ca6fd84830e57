// The real program on a private headless sway: started with --start, its key
// state read from a FIFO that plays an input device (BRELLIX_INPUT_DEVICES),
// typing through the compositor's virtual keyboard into foot.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include "sway_desktop.h"
#include "wayland_program_rig.h"

namespace brellix::e2e {
namespace {

// The program on the desktop, with its window mapped and foot focused again.
ChildProcess StartProgram(wayland_test::SwayDesktop& desktop, const WaylandProgramFolder& folder) {
  ChildProcess program = ChildProcess::Spawn(
      {folder.Program().string(), "--start"},
      {"WAYLAND_DISPLAY=" + desktop.SocketPath(), "DISPLAY=", "XDG_RUNTIME_DIR=" + folder.Runtime().string(),
       "BRELLIX_INPUT_DEVICES=" + folder.Device().string(), "DBUS_SESSION_BUS_ADDRESS=disabled:",
       "HOME=" + folder.Folder().string(),
       "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM="});
  // No Qt plugin named (the tests run with offscreen): the program picks Wayland
  // itself. The main window maps as a Wayland client of sway; then the target
  // gets the focus back.
  EXPECT_TRUE(WaitUntil([&] { return desktop.SwayMessage("-t get_tree").find("\"Brellix\"") != std::string::npos; }))
      << desktop.SwayMessage("-t get_tree");
  // Its app id is the desktop entry's name, so a dock shows the entry's icon for it.
  EXPECT_NE(desktop.SwayMessage("-t get_tree").find("\"app_id\": \"org.brellix.Brellix\""), std::string::npos)
      << desktop.SwayMessage("-t get_tree");
  EXPECT_TRUE(WaitUntil([&] { return desktop.FocusTarget(); }));
  // --start makes the program's virtual keyboard just before keying starts; the
  // headless sway has no keyboard of its own.
  EXPECT_TRUE(WaitUntil([&] { return desktop.SwayMessage("-t get_inputs").find("\"keyboard\"") != std::string::npos; }))
      << desktop.SwayMessage("-t get_inputs");
  return program;
}

TEST(WaylandProgram, MorseFromTheInputDeviceArrivesInFoot) {
  wayland_test::SwayDesktop desktop;
  desktop.StartTarget();
  WaylandProgramFolder folder;
  ChildProcess program = StartProgram(desktop, folder);
  ASSERT_FALSE(HasFailure());

  RecordedDevice device(folder.Device());
  ASSERT_TRUE(device.Open());
  KeySosACapitalAndTheKana(device);

  EXPECT_EQ(desktop.WaitForReceived("sosA" + kKana, std::chrono::seconds(10), kLateLetterWait), "sosA" + kKana);
  EXPECT_TRUE(program.Running());
  program.Stop();
}

// A custom text of 31,000 characters ("{a 1000}{b 1000}..."): unpaced, sway
// dropped foot after about 4,000 of them. It arrives whole and in order, foot
// stays; keyed again, SIGTERM cuts the send short at a key boundary.
TEST(WaylandProgram, ALongCustomTextArrivesWholeAndSigtermCutsItShort) {
  std::string text;
  std::string expected;
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz01234")) {
    text += std::string("{") + c + " 1000}";
    expected += std::string(1000, c);
  }
  wayland_test::SwayDesktop desktop;
  desktop.StartTarget();
  WaylandProgramFolder folder(CustomCodeTable{{kKanaCode}, {text}});
  ChildProcess program = StartProgram(desktop, folder);
  ASSERT_FALSE(HasFailure());
  RecordedDevice device(folder.Device());
  ASSERT_TRUE(device.Open());

  device.Key(KEY_LEFTSHIFT, kKanaCode);
  const std::string received = desktop.WaitForReceived(expected, std::chrono::seconds(60), kLateLetterWait);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the text arrived changed or out of order";
  ASSERT_TRUE(program.Running());

  device.Key(KEY_LEFTSHIFT, kKanaCode);
  ASSERT_TRUE(WaitUntil([&] { return desktop.Received().size() >= expected.size() + 2000; }));
  ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
  const double took = MillisecondsUntilEnded(program);
  ASSERT_GE(took, 0) << "the program did not end";
  std::printf("the program ended %.0f ms after SIGTERM, %zu characters into the send\n", took,
              desktop.Received().size() - expected.size());
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_LT(desktop.WaitForReceived(expected).size(), 2 * expected.size()) << "the send was not cut short";
}

}  // namespace
}  // namespace brellix::e2e
