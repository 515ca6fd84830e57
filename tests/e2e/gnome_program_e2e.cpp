// The real program on a private headless GNOME (gnome_desktop.h): started with
// --start, its key state read from a FIFO that plays an input device
// (BRELLIX_INPUT_DEVICES), typing through the RemoteDesktop portal into foot.
// The desktop asks the user's consent at the start, and the helper answers it
// as a user would. The portal types only what the desktop's layout (us) holds:
// "sos" and a capital arrive, and the kana custom code is refused, with
// nothing of it typed.
#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>

#include "gnome_desktop.h"
#include "wayland_program_rig.h"

namespace brellix::e2e {
namespace {

using wayland_test::ConsentAnswerer;
using wayland_test::GnomeDesktop;

GnomeDesktop* desktop = nullptr;


TEST(GnomeProgram, MorseFromTheInputDeviceArrivesInFootThroughThePortal) {
  WaylandProgramFolder folder;
  ConsentAnswerer answerer(1);
  // The session's own WAYLAND_DISPLAY, XDG_RUNTIME_DIR and bus; no Qt plugin
  // named (the tests run with offscreen), so the program picks Wayland itself.
  ChildProcess program = ChildProcess::Spawn(
      {folder.Program().string(), "--start"},
      {"DISPLAY=", "BRELLIX_INPUT_DEVICES=" + folder.Device().string(), "HOME=" + folder.Folder().string(),
       "QT_QPA_PLATFORM="});
  ASSERT_TRUE(answerer.Answered()) << "the consent dialog was not answered";
  // The program's window maps and takes the focus; the target then takes it from it.
  ASSERT_TRUE(desktop->WaitForFocusedWindow("Brellix")) << "the program's window did not take the focus";
  ASSERT_TRUE(program.Running());
  desktop->StartTarget();

  RecordedDevice device(folder.Device());
  ASSERT_TRUE(device.Open());
  KeySosACapitalAndTheKana(device);

  // The kana's send was refused before the device went quiet; nothing of it follows.
  EXPECT_EQ(desktop->WaitForReceived("sosA", std::chrono::seconds(10), kLateLetterWait), "sosA");
  EXPECT_TRUE(program.Running());
}

}  // namespace
}  // namespace brellix::e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  try {
    brellix::wayland_test::GnomeDesktop gnome;
    QCoreApplication app(argc, argv);
    gnome.StartPortals();
    gnome.LeaveOverview();
    brellix::e2e::desktop = &gnome;
    return RUN_ALL_TESTS();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
