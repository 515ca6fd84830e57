// Nested X error traps against a real server: each reports the errors made
// while it lived, an inner trap's included, and none from before it.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with a name inside it.
#include "platform/x11/x11_error_trap.h"

#include "x11_session_fixture.h"

namespace brellix {
namespace {

class ErrorTrapTest : public X11SessionTest {
 protected:
  ErrorTrapTest() : X11SessionTest(ServerOnly()) {}
  static e2e::Desktop::Options ServerOnly() {
    e2e::Desktop::Options options;
    options.startTarget = false;
    return options;
  }
  // A request the server refuses: there is no such window.
  static void RefusedRequest(Display* display) { XUnmapWindow(display, 0x3fffffff); }
};

TEST_F(ErrorTrapTest, NestedTrapsEachReportWhatTheyCaught) {
  Display* display = XOpenDisplay(desktop_.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  {
    x11::ErrorTrap outer(display);
    {
      x11::ErrorTrap inner(display);
      EXPECT_EQ(inner.Caught(), 0);
      RefusedRequest(display);
      EXPECT_EQ(inner.Caught(), BadWindow);
    }
    EXPECT_EQ(outer.Caught(), BadWindow) << "the inner trap's error happened while the outer one lived too";
    x11::ErrorTrap later(display);
    EXPECT_EQ(later.Caught(), 0) << "an error from before a trap is not its own";
    RefusedRequest(display);
    EXPECT_EQ(later.Caught(), BadWindow);
  }
  XCloseDisplay(display);
}

}  // namespace
}  // namespace brellix
