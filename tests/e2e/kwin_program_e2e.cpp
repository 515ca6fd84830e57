// The real program on a private kwin (kwin_desktop.h), which offers no virtual
// keyboard: started with --start, its key state read from a FIFO that plays an
// input device (BRELLIX_INPUT_DEVICES), typing through the RemoteDesktop portal
// into a Qt window of the tests' own. SIGTERM during a long custom text ends
// the program at the next key.
#include <signal.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

#include "kwin_desktop.h"
#include "wayland_program_rig.h"

namespace brellix::e2e {
namespace {

portal_test::KwinDesktop* desktop = nullptr;

// A custom text of 2,000 characters ("{a 1000}{b 1000}"), keyed once:
// SIGTERM while it is typed ends the program, what was typed stays, and no key
// is left down (a key left down would go on repeating in the window).
TEST(KwinProgram, SigtermDuringALongSendThroughThePortalEndsTheProgramAtTheNextKey) {
  WaylandProgramFolder folder(CustomCodeTable{{kKanaCode}, {"{a 1000}{b 1000}"}});
  // The desktop's own WAYLAND_DISPLAY, XDG_RUNTIME_DIR and bus; no Qt plugin
  // named (the tests run with offscreen), so the program picks Wayland itself.
  ChildProcess program = ChildProcess::Spawn(
      {folder.Program().string(), "--start"},
      {"DISPLAY=", "BRELLIX_INPUT_DEVICES=" + folder.Device().string(), "HOME=" + folder.Folder().string(),
       "QT_QPA_PLATFORM="});
  // Opened once keying has started; the target's window then takes the focus from the program's.
  RecordedDevice device(folder.Device());
  ASSERT_TRUE(device.Open());
  desktop->StartTarget();
  ASSERT_TRUE(program.Running());

  device.Key(KEY_LEFTSHIFT, kKanaCode);
  ASSERT_TRUE(WaitUntil([&] { return desktop->Received().size() >= 300; }))
      << "received \"" << desktop->Received() << "\"; the target has the focus: " << desktop->TargetFocused()
      << "; the program runs: " << program.Running();
  ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
  const double took = MillisecondsUntilEnded(program);
  ASSERT_GE(took, 0) << "the program did not end";
  const std::size_t atEnd = desktop->Received().size();
  std::printf("the program ended %.0f ms after SIGTERM, %zu characters into the send\n", took, atEnd);
  EXPECT_EQ(program.Wait(), 0);
  const std::string received = desktop->WaitForReceived(std::string(2000, 'a'), kLateLetterWait, kLateLetterWait);
  EXPECT_LT(received.size(), 2000U) << "the send was not cut short";
  EXPECT_LE(received.size(), atEnd + 1) << "keys went on arriving: one was left down";
  EXPECT_EQ(received, std::string(received.size(), 'a'));
}

}  // namespace
}  // namespace brellix::e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  try {
    brellix::portal_test::KwinDesktop kwin;
    QCoreApplication app(argc, argv);
    kwin.StartPortals();
    brellix::e2e::desktop = &kwin;
    return RUN_ALL_TESTS();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
