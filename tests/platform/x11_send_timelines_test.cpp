// The send timelines against the XTest typer on an X server of the test's own,
// typing into an xterm; the user's hand is an XTest Shift of another client,
// which the typer keeps off its keys.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"
#include "send_timelines.h"

namespace brellix {
namespace {

using send_timelines::SendTimeline;

// Adapts a live X session to the interface the shared timeline rows run against: keys go out
// through the session's typer, the harness desktop presses Shift as the user, and the terminal's
// received text is read back. One instance serves the whole suite, so StartRow clears that text
// between rows.
class X11TimelineDesktop final : public send_timelines::TimelineDesktop {
 public:
  // A failed open leaves session_ null and keeps its message; Ready must be checked before Typer,
  // which dereferences session_.
  X11TimelineDesktop() {
    auto opened = X11Session::Open(desktop_.DisplayName());
    error_ = JapaneseText(opened.error);
    session_ = std::move(opened.session);
  }
  bool Ready() const { return session_ != nullptr; }
  const std::string& Error() const { return error_; }

  KeyTyper& Typer() override { return session_->Typer(); }
  void Hold(bool down, const std::string& typedSoFar) override {
    // Lets the earlier text arrive before Shift changes; the result is ignored, so after a timeout
    // Shift changes anyway.
    desktop_.WaitForReceived(typedSoFar, std::chrono::seconds(2));
    if (down) {
      desktop_.Press(e2e::Source::ShiftLeft);
    } else {
      desktop_.Release(e2e::Source::ShiftLeft);
    }
  }
  bool KeepsUserModifiersOff() const override { return true; }
  void StartRow() override { desktop_.ClearReceived(); }
  std::string Received(const std::string& expected) override {
    // On a timeout the text received so far is still returned.
    desktop_.WaitForReceived(expected, std::chrono::seconds(5));
    return desktop_.Received();
  }
  bool AnyKeyDown() override { return desktop_.AnyKeyDown(); }

 private:
  // Declared before session_, so it is constructed first and destroyed last, outliving the session
  // opened on its display.
  e2e::Desktop desktop_;
  std::unique_ptr<X11Session> session_;
  std::string error_;
};

class X11SendTimeline : public ::testing::TestWithParam<SendTimeline> {
 protected:
  static void SetUpTestSuite() { desktop_ = std::make_unique<X11TimelineDesktop>(); }
  static void TearDownTestSuite() { desktop_.reset(); }
  // A fatal failure here keeps gtest from running the test body.
  void SetUp() override { ASSERT_TRUE(desktop_->Ready()) << desktop_->Error(); }

  static inline std::unique_ptr<X11TimelineDesktop> desktop_;
};

TEST_P(X11SendTimeline, ReachesTheTyperAndTheFocusedWindow) {
  SystemClock clock;
  SystemPause pause;
  send_timelines::RunSendTimeline(*desktop_, GetParam(), clock, pause, /*timed=*/false);
}

INSTANTIATE_TEST_SUITE_P(Timelines, X11SendTimeline, ::testing::ValuesIn(send_timelines::RowsForRealClocks()),
                         send_timelines::RowName);

}  // namespace
}  // namespace brellix
