// The real program on a private headless sway: started with --start, its key
// state read from a FIFO that plays an input device (BRELLIX_INPUT_DEVICES),
// typing through the compositor's virtual keyboard into foot.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

#include "sway_desktop.h"
#include "wayland_program_rig.h"

namespace brellix::e2e {
namespace {


TEST(WaylandProgram, MorseFromTheInputDeviceArrivesInFoot) {
  wayland_test::SwayDesktop desktop;
  desktop.StartTarget();

  WaylandProgramFolder folder;

  ChildProcess program = ChildProcess::Spawn(
      {folder.Program().string(), "--start"},
      {"WAYLAND_DISPLAY=" + desktop.SocketPath(), "DISPLAY=", "XDG_RUNTIME_DIR=" + folder.Runtime().string(),
       "BRELLIX_INPUT_DEVICES=" + folder.Device().string(), "DBUS_SESSION_BUS_ADDRESS=disabled:",
       "HOME=" + folder.Folder().string(),
       "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM="});
  // No Qt plugin named (the tests run with offscreen): the program picks Wayland
  // itself. The main window maps as a Wayland client of sway; then the target
  // gets the focus back.
  ASSERT_TRUE(WaitUntil([&] { return desktop.SwayMessage("-t get_tree").find("\"Brellix\"") != std::string::npos; }))
      << desktop.SwayMessage("-t get_tree");
  ASSERT_TRUE(WaitUntil([&] { return desktop.FocusTarget(); }));
  // --start makes the program's virtual keyboard just before keying starts; the
  // headless sway has no keyboard of its own.
  ASSERT_TRUE(WaitUntil([&] { return desktop.SwayMessage("-t get_inputs").find("\"keyboard\"") != std::string::npos; }))
      << desktop.SwayMessage("-t get_inputs");

  RecordedDevice device(folder.Device());
  ASSERT_TRUE(device.Open());
  KeySosACapitalAndTheKana(device);

  EXPECT_EQ(desktop.WaitForReceived("sosA" + kKana, std::chrono::seconds(10), kLateLetterWait), "sosA" + kKana);
  EXPECT_TRUE(program.Running());
  program.Stop();
}

}  // namespace
}  // namespace brellix::e2e
