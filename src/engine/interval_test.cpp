#include "engine/interval_test.h"


namespace brellix {
namespace {

constexpr std::string_view kGapMark = " ";

// The shown times, read at every judgement; or, with adaptive timing, learned from them.
SignClassifier ClassifierFor(const IntervalTestWindow& window) {
  const auto shown = [&window] { return SignLimits{window.ShownTooLength(), window.ShownCharGap()}; };
  return SignClassifier::For(window.AdaptiveShown(), shown);
}

}  // namespace

IntervalTest::IntervalTest(IntervalTestWindow& window, IntervalTestFacilities facilities)
    : window_(window), io_(facilities), classifier_(ClassifierFor(window)) {}

void IntervalTest::Start() {
  window_.SetTestRunning(true);
  pressed_ = false;
  released_ = false;
  timeMark_ = 0;
  classifier_ = ClassifierFor(window_);
}

void IntervalTest::Pass() {
  const KeySample sample = io_.sampler.Sample();
  // Every source counts, whatever role it has.
  const bool down = sample.ctrl || sample.shift || sample.leftButton;

  if (down && !pressed_) {
    pressed_ = true;
    // Unsigned subtraction is modulo 2^32, so the wrap of the tick count is harmless.
    const std::uint32_t pause = io_.clock.TickCount() - timeMark_;
    if (classifier_.EndsCode(pause)) window_.SetTestSymbolText(window_.TestSymbolText() + std::string(kGapMark));
    if (released_) {
      classifier_.Silence(pause);
      ShowLearned();
    }
    timeMark_ = io_.clock.TickCount();
  } else if (!down && pressed_) {
    pressed_ = false;
    const std::uint32_t held = io_.clock.TickCount() - timeMark_;
    window_.SetTestSymbolText(window_.TestSymbolText() + std::string(classifier_.Press(held)));
    ShowLearned();
    released_ = true;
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

void IntervalTest::ShowLearned() {
  if (classifier_.IsAdaptive()) window_.ShowLimitsInForce(classifier_.InForce());
}

void RunIntervalTest(IntervalTestWindow& window, IntervalTestFacilities facilities) {
  IntervalTest(window, facilities).Run();
}

}  // namespace brellix
