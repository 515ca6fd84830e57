// The real program on a private X desktop: keying started from its menu by the
// keyboard, Morse keyed on Shift and Ctrl arriving in the focused xterm, sending
// switched off and on, the window moved into the notification area and back.

#include <gtest/gtest.h>

#include "program_fixture.h"

namespace {

using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::TrayIconPlace;
using brellix::e2e::WaitUntil;

TEST_F(ProgramTest, ShiftKeysSosIntoTheFocusedApplication) {
  StartKeying();
  Key(Source::ShiftLeft, "･･･");
  Key(Source::ShiftLeft, "---");
  Key(Source::ShiftRight, "･･･");
  EXPECT_TRUE(desktop_.WaitForReceived("sos")) << desktop_.Received() << KeyingReport();
}

TEST_F(ProgramTest, CtrlTonSwitchesSendingOffAndOnAgain) {
  StartKeying();
  Key(Source::CtrlLeft, "･");
  ASSERT_TRUE(WaitUntil([&] { return Icon() != sendingOnIcon_; })) << "the icon did not show sending off";
  EXPECT_NE(Icon(), designIcon_);

  Key(Source::ShiftLeft, "･");  // an "e" that is not sent
  Key(Source::ShiftLeft, "-");  // nor this "t"
  EXPECT_EQ(desktop_.Received(), "") << KeyingReport();

  Key(Source::CtrlLeft, "･");
  EXPECT_TRUE(WaitUntil([&] { return Icon() == sendingOnIcon_; })) << "the icon did not show sending on";
  Key(Source::ShiftLeft, "･");
  EXPECT_TRUE(desktop_.WaitForReceived("e")) << desktop_.Received() << KeyingReport();
}

TEST_F(ProgramTest, CtrlShiftCodeArmsShiftForTheNextLetterOnly) {
  StartKeying();
  Key(Source::CtrlLeft, "･･･");
  Key(Source::ShiftLeft, "･-");
  Key(Source::ShiftLeft, "･-");
  EXPECT_TRUE(desktop_.WaitForReceived("Aa")) << desktop_.Received() << KeyingReport();
}

TEST_F(ProgramTest, WindowGoesIntoTheNotificationAreaAndComesBackOnAClick) {
  ASSERT_FALSE(TrayIcon().has_value());  // no icon at start
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return InNotificationArea(); }))
      << "the window did not move into the notification area";

  const TrayIconPlace icon = *TrayIcon();
  X("xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
    std::to_string(icon.y + icon.height / 2) + " click 1");
  EXPECT_TRUE(WaitUntil([&] { return Viewable(mainWindow_) && !TrayIcon().has_value(); }))
      << "a click on the icon did not bring the window back";
}

TEST_F(ProgramTest, KeyingGoesOnWhileTheWindowIsInTheNotificationArea) {
  StartKeying();
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return InNotificationArea(); }));
  desktop_.FocusTarget();
  Key(Source::ShiftLeft, "-");
  EXPECT_TRUE(desktop_.WaitForReceived("t")) << desktop_.Received() << KeyingReport();
}

// "S" chooses whichever of start and stop can be chosen: a second "s" sent
// because the first one's effect was not seen would stop keying again. The
// effect is never seen here, so the wait is short; keying starts meanwhile.
constexpr std::chrono::milliseconds kEffectNeverSeen{1000};

TEST_F(ProgramTest, AnAccessKeyIsSentOnceEvenWhenItsEffectIsNotSeen) {
  EXPECT_FALSE(ChooseFromMainMenu("s", [] { return false; }, kEffectNeverSeen));
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(WaitUntil([&] { return SendingShown(); })) << "keying did not start";
  desktop_.FocusTarget();
  Key(Source::ShiftLeft, "･");
  EXPECT_TRUE(desktop_.WaitForReceived("e")) << desktop_.Received() << KeyingReport();
}

TEST_F(ProgramTest, ExitWhileKeyingEndsTheProgram) {
  StartKeying();
  ASSERT_TRUE(ChooseFromMainMenu("x", [&] { return !program_.Running(); })) << "the program did not end";
  EXPECT_EQ(program_.Wait(), 0);
}

}  // namespace
