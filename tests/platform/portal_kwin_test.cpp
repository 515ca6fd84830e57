// The portal sender on a real desktop: kwin_wayland on a virtual framebuffer,
// xdg-desktop-portal with its KDE backend, all on the private session bus the
// test runs under (dbus-run-session), and a Qt Wayland line edit of the test's
// own with the focus. ASCII arrives; a kana the compositor's keymap lacks is
// refused with its reason, and nothing of its send is typed.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "kwin_desktop.h"
#include "platform/end_request.h"
#include "platform/fake/fake_key_state.h"
#include "platform/posix/system_clock.h"
#include "portal_desktop_rig.h"
#include "send_timelines.h"

namespace brellix {
namespace {

using namespace portal_test;
using std::chrono::milliseconds;

// kwin grants a keyboard-only session without asking.
constexpr milliseconds kConsentTimeout{20000};

class PortalOnKwin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(edit_.Show()) << "the line edit did not get the focus"; }
  FocusedLineEdit edit_;
};

TEST_F(PortalOnKwin, AsciiArrivesAndAKanaIsRefusedWhole) {
  std::unique_ptr<PortalKeySender> sender = StartSender(kConsentTimeout);
  ASSERT_NE(sender, nullptr);
  ExpectAsciiTypedAndAKanaRefusedWhole(*sender, edit_);
}

// The send timelines against the portal typer. The portal cannot release a
// key the user holds on a device, so its typer waits for the user's hand: here
// the device reading the sender is given, scripted.
class KwinTimelineDesktop final : public send_timelines::TimelineDesktop {
 public:
  KwinTimelineDesktop(PortalKeySender& sender, ScriptedKeyStateSampler& hand, const FocusedLineEdit& edit)
      : sender_(sender), hand_(hand), edit_(edit) {}

  KeyTyper& Typer() override { return sender_.Typer(); }
  void Hold(bool down, const std::string&) override { hand_.Script(KeySample{false, down, false}); }
  bool KeepsUserModifiersOff() const override { return false; }
  void StartRow() override { before_ = edit_.Text(); }
  // A key left down shows as repeats within the settling time.
  std::string Received(const std::string& expected) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (edit_.Text().size() < before_.size() + expected.size() && std::chrono::steady_clock::now() < deadline) {
      ProcessEventsFor(milliseconds(20));
    }
    ProcessEventsFor(kSettle);
    return edit_.Text().substr(before_.size());
  }

 private:
  PortalKeySender& sender_;
  ScriptedKeyStateSampler& hand_;
  const FocusedLineEdit& edit_;
  std::string before_;
};

class PortalSendTimeline : public ::testing::TestWithParam<send_timelines::SendTimeline> {
 protected:
  static void SetUpTestSuite() {
    hand_ = std::make_unique<ScriptedKeyStateSampler>();
    edit_ = std::make_unique<FocusedLineEdit>();
    shown_ = edit_->Show();
    if (shown_) sender_ = StartSender(kConsentTimeout, hand_.get());
  }
  static void TearDownTestSuite() {
    sender_.reset();
    edit_.reset();
    hand_.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(shown_) << "the line edit did not get the focus";
    ASSERT_NE(sender_, nullptr);
  }

  static inline std::unique_ptr<ScriptedKeyStateSampler> hand_;
  static inline std::unique_ptr<FocusedLineEdit> edit_;
  static inline std::unique_ptr<PortalKeySender> sender_;
  static inline bool shown_ = false;
};

TEST_P(PortalSendTimeline, ReachesTheTyperAndTheFocusedWindow) {
  KwinTimelineDesktop timelines(*sender_, *hand_, *edit_);
  SystemClock clock;
  SystemPause pause;
  send_timelines::RunSendTimeline(timelines, GetParam(), clock, pause, /*timed=*/false);
}

INSTANTIATE_TEST_SUITE_P(Timelines, PortalSendTimeline, ::testing::ValuesIn(send_timelines::RowsForRealClocks()),
                         send_timelines::RowName);

// An end once requested stays requested: the tests after this one (the
// timelines) type through drivers of their own, which ask the row instead. The
// request comes as SIGTERM's handler raises it, from outside the send.
TEST_F(PortalOnKwin, AnEndRequestedDuringALongSendStopsItAtTheNextKeyWithNothingLeftDown) {
  std::unique_ptr<PortalKeySender> sender = StartSender(kConsentTimeout);
  ASSERT_NE(sender, nullptr);
  const std::string before = edit_.Text();
  std::vector<KeyStroke> strokes;
  for (int i = 0; i < 2000; ++i) strokes.push_back(KeyStroke::Char(static_cast<char32_t>(U'a' + i % 26)));
  using SteadyClock = std::chrono::steady_clock;
  SteadyClock::time_point raised;
  std::thread requester([&] {
    std::this_thread::sleep_for(milliseconds(300));
    raised = SteadyClock::now();
    RaiseEndRequest();
  });
  const SteadyClock::time_point start = SteadyClock::now();
  const SendResult result = sender->Send(strokes);
  const SteadyClock::time_point returned = SteadyClock::now();
  requester.join();
  EXPECT_TRUE(result.ok) << result.reason;
  // What was typed stays; a key left down would go on repeating meanwhile.
  ProcessEventsFor(milliseconds(1500));
  const std::string typed = edit_.Text().substr(before.size());
  std::string expected;
  for (std::size_t i = 0; i < typed.size(); ++i) expected += static_cast<char>('a' + i % 26);
  EXPECT_EQ(typed, expected);
  EXPECT_LT(typed.size(), strokes.size());
  std::printf("the end was requested %.0f ms into the send, which returned %.1f ms later after %zu of %zu keys\n",
              std::chrono::duration<double, std::milli>(raised - start).count(),
              std::chrono::duration<double, std::milli>(returned - raised).count(), typed.size(), strokes.size());
}

}  // namespace
}  // namespace brellix

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  try {
    brellix::portal_test::KwinDesktop desktop;
    QApplication app(argc, argv);
    desktop.StartPortals();
    return RUN_ALL_TESTS();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
