#include "engine/interval_test.h"

#include "engine/translation.h"

namespace brellix {
namespace {

constexpr std::string_view kGapMark = " ";

}  // namespace

IntervalTest::IntervalTest(IntervalTestWindow& window, IntervalTestFacilities facilities)
    : window_(window), io_(facilities) {}

void IntervalTest::Start() {
  window_.SetTestRunning(true);
  pressed_ = false;
  timeMark_ = 0;
}

void IntervalTest::Pass() {
  const KeySample sample = io_.sampler.Sample();
  // Every source counts, whatever role it has.
  const bool down = sample.ctrl || sample.shift || sample.leftButton;

  if (down && !pressed_) {
    pressed_ = true;
    // Unsigned subtraction is modulo 2^32, so the wrap of the tick count is harmless.
    const std::uint32_t pause = io_.clock.TickCount() - timeMark_;
    if (pause > window_.ShownCharGap()) window_.SetTestSymbolText(window_.TestSymbolText() + std::string(kGapMark));
    timeMark_ = io_.clock.TickCount();
  } else if (!down && pressed_) {
    pressed_ = false;
    const std::uint32_t held = io_.clock.TickCount() - timeMark_;
    const std::string_view sign = held <= window_.ShownTooLength() ? kTon : kToo;
    window_.SetTestSymbolText(window_.TestSymbolText() + std::string(sign));
    timeMark_ = io_.clock.TickCount();
  }

  io_.pump.PumpEvents();
  io_.pause.Sleep(kIntervalTestPauseMs);
}

void IntervalTest::Run() {
  Start();
  while (window_.TestRunning()) Pass();
  io_.sampler.SamplingStopped();
}

void RunIntervalTest(IntervalTestWindow& window, IntervalTestFacilities facilities) {
  IntervalTest(window, facilities).Run();
}

}  // namespace brellix
