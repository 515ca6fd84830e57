// The portal sender on GNOME (gnome_desktop.h), typing into a Qt Wayland line
// edit of the test's own with the focus. Every key of a new session arrives,
// its first too, and a kana the compositor's keymap lacks is refused whole.
// Each session's requests have paths of their own.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

#include "platform/end_request.h"

#include "gnome_desktop.h"
#include "portal_desktop_rig.h"

namespace brellix {
namespace {

using namespace portal_test;
using wayland_test::ConsentAnswerer;

constexpr std::chrono::milliseconds kConsentTimeout{30000};

wayland_test::GnomeDesktop* desktop = nullptr;

// A session started with the user's consent; null, with a test failure, when it did not start.
std::unique_ptr<PortalKeySender> StartConsentedSender() {
  ConsentAnswerer answerer(1);
  std::unique_ptr<PortalKeySender> sender = StartSender(kConsentTimeout);
  EXPECT_TRUE(answerer.Answered()) << "the consent dialog was not answered";
  return sender;
}

TEST(PortalOnGnome, EveryKeyOfANewSessionArrivesAndAKanaIsRefusedWhole) {
  FocusedLineEdit edit;
  ASSERT_TRUE(edit.Show()) << "the line edit did not get the focus";

  std::unique_ptr<PortalKeySender> sender = StartConsentedSender();
  ASSERT_NE(sender, nullptr);
  ExpectAsciiTypedAndAKanaRefusedWhole(*sender, edit);

  // The next keying run's session: its first key arrives too.
  sender.reset();
  sender = StartConsentedSender();
  ASSERT_NE(sender, nullptr);
  const SendResult sent = sender->Send({KeyStroke::Char(U'd')});
  EXPECT_TRUE(sent.ok) << sent.reason;
  ProcessEventsFor(kSettle);
  EXPECT_EQ(edit.Text(), "abcXd");
  // A request path used twice in one process: the backend warns, and a
  // Response meant for the old request could answer the new one.
  EXPECT_EQ(desktop->PortalBackendOutput().find("already exported"), std::string::npos)
      << desktop->PortalBackendOutput();
}

// Last: an end once requested stays requested. A logout while the desktop
// asks for consent: the wait ends at once, though no one answers.
TEST(PortalOnGnome, AnEndRequestedWhileTheDesktopAsksForConsentEndsTheWait) {
  using SteadyClock = std::chrono::steady_clock;
  CompositorKeymap::OpenResult keymap = CompositorKeymap::Open();
  ASSERT_NE(keymap.keymap, nullptr) << keymap.error;
  PortalSessionOptions options;
  options.consentTimeout = kConsentTimeout;
  SteadyClock::time_point raised;
  std::thread requester([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the dialog shows meanwhile
    raised = SteadyClock::now();
    RaiseEndRequest();
  });
  const PortalKeySender::OpenResult opened = PortalKeySender::Start(std::move(keymap.keymap), options);
  const SteadyClock::time_point returned = SteadyClock::now();
  requester.join();
  EXPECT_EQ(opened.sender, nullptr);
  const double after = std::chrono::duration<double, std::milli>(returned - raised).count();
  std::printf("the wait for consent ended %.0f ms after the end was requested\n", after);
  EXPECT_GE(after, 0);
  EXPECT_LT(after, 5000) << "the wait for consent ran on to its timeout";
}

}  // namespace
}  // namespace brellix

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  try {
    brellix::wayland_test::GnomeDesktop desktop;
    brellix::desktop = &desktop;
    QApplication app(argc, argv);
    desktop.StartPortals();
    desktop.LeaveOverview();
    return RUN_ALL_TESTS();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
