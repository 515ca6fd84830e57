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
    : window_(window), clock_(facilities.clock), io_{facilities.sampler, clock_, facilities.pause, facilities.pump},
      classifier_(ClassifierFor(window)), mode_(Normalised(window.StyleShown())), keyer_(mode_) {}

void IntervalTest::Start() {
  window_.SetTestRunning(true);
  pressed_ = false;
  released_ = false;
  timeMark_ = 0;
  previous_ = KeySample{};
  judged_ = false;
  classifier_ = ClassifierFor(window_);
  mode_ = Normalised(window_.StyleShown());
  keyer_ = SwitchKeyer(mode_);
  switchesBusy_ = false;
  endPressed_ = false;
}

void IntervalTest::Pass() {
  const KeySample sample = io_.sampler.Sample();
  if (sample.edges.timed()) {
    // Each edge since the last pass first, at its own time; then the sample at the reading taken with it.
    const std::uint32_t now = clock_.Fresh();
    ForEachEdge(previous_, sample, [&](const KeySample&, const KeySample& after, const SourceEdge& edge) {
      const std::uint32_t at = EdgeTime(now, edge, MarkSoFar());
      PlayBoundariesBefore(at);
      clock_.Hold(at);
      Judge(after);
    });
    const std::uint32_t at = EdgeTime(now, SourceEdge{}, MarkSoFar());
    PlayBoundariesBefore(at);
    clock_.Hold(at);
  } else if (keyer_.NextBoundary()) {
    PlayBoundariesBefore(clock_.Fresh());
    clock_.Release();
  }
  Judge(sample);
  clock_.Release();
  io_.pump.PumpEvents();
  // A paddle's elements keep their lengths, as in the keying loop.
  io_.pause.Sleep(PauseUntilBoundary(keyer_, clock_, kIntervalTestPauseMs));
}

void IntervalTest::PlayBoundariesBefore(std::uint32_t at) {
  ForEachBoundaryBefore(keyer_, at, clock_, [&] { Judge(previous_); });
}

std::optional<std::uint32_t> IntervalTest::MarkSoFar() const {
  // The mark of 0 a test starts with is no decision.
  if (!judged_) return std::nullopt;
  return LaterDecision(timeMark_, keyer_);
}

void IntervalTest::Judge(const KeySample& sample) {
  previous_ = sample;
  if (UsesSwitches(mode_)) {
    const std::uint32_t now = io_.clock.TickCount();
    keyer_.Judge(sample, now, *this);
    if (switchesBusy_ && !keyer_.Busy()) {
      // The silence after the switches' last sign begins.
      switchesBusy_ = false;
      released_ = true;
      timeMark_ = now;
    }
  }
  // Every source counts, whatever role it has; a side a switch takes shows the switch's signs alone.
  const bool down = FreeSourceDown(sample, KeySource::Ctrl, mode_) || FreeSourceDown(sample, KeySource::Shift, mode_) ||
                    FreeSourceDown(sample, KeySource::Click, mode_);

  if (down && !pressed_) {
    pressed_ = true;
    // Unsigned subtraction is modulo 2^32, so the wrap of the tick count is harmless.
    const std::uint32_t pause = io_.clock.TickCount() - timeMark_;
    ShowGapBefore(classifier_.EndsCode(pause));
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
  judged_ = true;
}

void IntervalTest::ShowGapBefore(bool letterEnded) {
  if (letterEnded || endPressed_) window_.SetTestSymbolText(window_.TestSymbolText() + std::string(kGapMark));
  endPressed_ = false;
}

void IntervalTest::SignBegins(std::string_view sign) {
  const bool first = !switchesBusy_;
  switchesBusy_ = true;
  if (first) {
    const std::uint32_t now = io_.clock.TickCount();
    const std::uint32_t pause = now - timeMark_;
    const bool learns = released_ && !endPressed_ && mode_.style == KeyingStyle::TwoSwitches;
    ShowGapBefore(keyer_.EndsLetter(now, pause, classifier_));
    // Two switches' gap follows the user; after the end switch's press the silence teaches nothing.
    if (learns) {
      classifier_.Silence(pause);
      ShowLearned();
    }
  } else {
    ShowGapBefore(false);
  }
  window_.SetTestSymbolText(window_.TestSymbolText() + std::string(sign));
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
