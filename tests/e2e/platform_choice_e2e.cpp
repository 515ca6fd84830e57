// --platform x11 in a Wayland session (the X server being its Xwayland): the
// program is the X11 program it always was, windows on the X server and
// typing through XTest, whatever the Wayland display offers beside it.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "sway_desktop.h"

namespace {

using brellix::e2e::ProgramTest;
using brellix::e2e::Source;

TEST_F(ProgramTest, ForcedX11InAWaylandSessionKeysThroughTheXServer) {
  brellix::wayland_test::SwayDesktop wayland;
  program_.Stop();
  // No plugin named by the user: the program picks Qt's for the platform, not
  // the Wayland one Qt would pick by itself in a Wayland session.
  program_ = StartProgram({"--platform", "x11", "--start"},
                          {"WAYLAND_DISPLAY=" + wayland.SocketPath(), "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM="});
  ASSERT_TRUE(WaitForMainWindow()) << "the main window did not appear on the X server";
  ASSERT_TRUE(brellix::e2e::WaitUntil([&] { return SendingShown(); }))
      << "keying did not start";
  desktop_.FocusTarget();
  Key(Source::ShiftLeft, "\xEF\xBD\xA5\xEF\xBD\xA5\xEF\xBD\xA5");
  Key(Source::ShiftLeft, "---");
  Key(Source::ShiftLeft, "\xEF\xBD\xA5\xEF\xBD\xA5\xEF\xBD\xA5");
  EXPECT_TRUE(desktop_.WaitForReceived("sos")) << desktop_.Received();
  EXPECT_EQ(wayland.SwayMessage("-t get_tree").find("\"Brellix\""), std::string::npos)
      << "a window went to the Wayland display";
}

}  // namespace
