// The interval test on a real X server: the options dialog shown on the harness's
// Xvfb, polling the X11 key-state sampler and the system clock, while the harness
// holds Shift and then the left button through XTest.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "harness.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"
#include "ui/frm_option.h"

namespace {

using Clock = std::chrono::steady_clock;
using brellix::e2e::Desktop;
using brellix::e2e::Source;

constexpr int kShiftHoldMs = 50;
constexpr int kButtonHoldMs = 300;
constexpr int kFirstPressAfterMs = 300;  // the test has started and polls by then
constexpr int kReadAfterMs = 200;        // the release has been seen by then
// Shown by the dialog after loading the first-run settings.
constexpr double kTooLengthMs = 100;
constexpr double kCharGapMs = 200;
// A real time this close to a limit may be sampled on either side of it: a pass is
// 10 ms plus its own work.
constexpr double kSamplingSlackMs = 25;

Desktop* desktop = nullptr;  // made in main(), before the application connects to it

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The signs that may follow from a real length and its limit: one, or both when close to it.
std::set<std::string> Possible(double real, double limit, const std::string& within, const std::string& beyond) {
  std::set<std::string> shown;
  if (real <= limit + kSamplingSlackMs) shown.insert(within);
  if (real > limit - kSamplingSlackMs) shown.insert(beyond);
  return shown;
}

class IntervalTestOnX11 : public ::testing::TestWithParam<int> {};

TEST_P(IntervalTestOnX11, ShiftThenLeftButtonShowTheirSignsAndTheGapBetweenThem) {
  const int gapMs = GetParam();
  brellix::X11Session::OpenResult x = brellix::X11Session::Open(desktop->DisplayName());
  ASSERT_TRUE(x.session) << x.error;
  brellix::SystemClock clock;
  brellix::SystemPause pause;
  brellix::QtEventPump pump;
  brellix::FakeFileSystem files;
  brellix::RecordingModalBoxes boxes;
  brellix::modMorse data;
  data.settings = brellix::kFirstRunSettings;  // txtToo 100, txtChar 200
  brellix::frmOption dialog(data, {{x.session->Sampler(), clock, pause, pump}, files, boxes, {}});
  dialog.move(0, 0);  // away from the pointer, so the button press lands on the desktop
  dialog.show();

  // The user's script, run from the test's event turns: times taken as each step happens.
  Clock::time_point shiftDown, shiftUp, buttonDown, buttonUp;
  QString shown;
  auto after = [](int ms, std::function<void()> step) { QTimer::singleShot(ms, Qt::PreciseTimer, step); };
  after(kFirstPressAfterMs, [&] {
    desktop->Press(Source::ShiftLeft);
    shiftDown = Clock::now();
    after(kShiftHoldMs, [&] {
      desktop->Release(Source::ShiftLeft);
      shiftUp = Clock::now();
      after(gapMs, [&] {
        desktop->Press(Source::LeftButton);
        buttonDown = Clock::now();
        after(kButtonHoldMs, [&] {
          desktop->Release(Source::LeftButton);
          buttonUp = Clock::now();
          after(kReadAfterMs, [&] {
            shown = dialog.findChild<QLineEdit*>(QStringLiteral("txtTestSymbol"))->text();
            dialog.findChild<QPushButton*>(QStringLiteral("cmdTestEnd"))->click();
          });
        });
      });
    });
  });
  dialog.findChild<QPushButton*>(QStringLiteral("cmdTestStart"))->click();  // returns when the test ends

  const double shiftHeld = Milliseconds(shiftUp - shiftDown);
  const double gap = Milliseconds(buttonDown - shiftUp);
  const double buttonHeld = Milliseconds(buttonUp - buttonDown);
  std::set<std::string> expected;
  for (const std::string& first : Possible(shiftHeld, kTooLengthMs, "･", "-")) {
    for (const std::string& blank : Possible(gap, kCharGapMs, "", " ")) {
      for (const std::string& second : Possible(buttonHeld, kTooLengthMs, "･", "-")) {
        expected.insert(" " + first + blank + second);  // a test's first press always brings a blank
      }
    }
  }
  EXPECT_TRUE(expected.count(shown.toStdString()) == 1)
      << "shown \"" << shown.toStdString() << "\" after Shift " << shiftHeld << " ms, a gap of " << gap
      << " ms and the button " << buttonHeld << " ms";
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("txtTestSymbol"))->text().toStdString(), "");
}

// A gap well within txtChar, and one well beyond it.
INSTANTIATE_TEST_SUITE_P(Gaps, IntervalTestOnX11, ::testing::Values(60, 450));

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  Desktop::Options options;
  options.startTarget = false;
  Desktop shared(options);
  desktop = &shared;
  // The dialog itself is shown on the harness's display.
  setenv("DISPLAY", shared.DisplayName().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
