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
      classifier_(ClassifierFor(window)) {}

void IntervalTest::Start() {
  window_.SetTestRunning(true);
  pressed_ = false;
  released_ = false;
  timeMark_ = 0;
  previous_ = KeySample{};
  judged_ = false;
  classifier_ = ClassifierFor(window_);
}

void IntervalTest::Pass() {
  const KeySample sample = io_.sampler.Sample();
  if (sample.edges.timed()) {
    // Each edge since the last pass first, at its own time; then the sample at the reading taken with it.
    const std::uint32_t now = clock_.Fresh();
    ForEachEdge(previous_, sample, [&](const KeySample&, const KeySample& after, const SourceEdge& edge) {
      clock_.Hold(EdgeTime(now, edge, MarkSoFar()));
      Judge(after);
    });
    clock_.Hold(EdgeTime(now, SourceEdge{}, MarkSoFar()));
  }
  Judge(sample);
  clock_.Release();
  io_.pump.PumpEvents();
  io_.pause.Sleep(kIntervalTestPauseMs);
}

std::optional<std::uint32_t> IntervalTest::MarkSoFar() const {
  // The mark of 0 a test starts with is no decision.
  if (!judged_) return std::nullopt;
  return timeMark_;
}

void IntervalTest::Judge(const KeySample& sample) {
  previous_ = sample;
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
  judged_ = true;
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
