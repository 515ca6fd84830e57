// The paddle's element timing: the real keying loop on the real clock and
// pause (Wait 10), its sampler a fake that holds the ton side, or squeezes
// both, for a while; the feedback records when each element's tone starts and
// ends. For each speed (20, 35 and 50 WPM) and each hold: every element's
// error against its ideal length (a ton one unit of 1200 / WPM ms, a too
// three, the space after it one), the spread of the errors, the drift of the
// element starts from the ideal schedule, and whether every element lies
// within one pass (Wait) of its ideal. Beside it, the reference: the same
// schedule slept through the same pause directly, without the loop, which is
// the share of the system's timer.
//
//   paddle_timing_bench [seconds held (2)]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fake_keying_window.h"
#include "engine/keying_loop.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"
#include "platform/posix/system_clock.h"
#include "spread.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr std::int16_t kWaitMs = 10;
constexpr double kDefaultHeldSeconds = 2;
constexpr double kAfterHoldSeconds = 0.6;  // the last element and the letter gap
constexpr std::uint16_t kSpeeds[] = {20, 35, 50};

double MsSince(Steady::time_point start, Steady::time_point t) {
  return std::chrono::duration<double, std::milli>(t - start).count();
}

// Holds the ton side, or both, until the time given; polled, as GetAsyncKeyState is.
class HoldingSampler final : public brellix::KeyStateSampler {
 public:
  HoldingSampler(bool squeeze, Steady::time_point until) : squeeze_(squeeze), until_(until) {}
  brellix::KeySample Sample() override {
    brellix::KeySample sample;
    if (Steady::now() < until_) {
      sample.SetDown(brellix::SampledSource::LeftCtrl, true);
      sample.SetDown(brellix::SampledSource::RightCtrl, squeeze_);
    }
    return sample;
  }

 private:
  bool squeeze_;
  Steady::time_point until_;
};

// When each element's tone started and ended.
class ElementLog final : public brellix::KeyingFeedback {
 public:
  void PressBegins() override { starts.push_back(Steady::now()); }
  void PressEnds() override {
    if (ends.size() < starts.size()) ends.push_back(Steady::now());
  }
  std::vector<Steady::time_point> starts, ends;
};

// One element as measured: its tone and the space after it, and their ideal lengths.
struct Element {
  double tone, idealTone;
  double space, idealSpace;  // the last element has none
  double startDrift;         // its start against the ideal schedule from the first element
};

// The ideal schedule of a held side or a squeeze: tons alone, or ton and too in turn.
std::vector<double> IdealTones(bool squeeze, std::size_t n, double unit) {
  std::vector<double> tones;
  for (std::size_t i = 0; i < n; ++i) tones.push_back((squeeze && i % 2 == 1 ? 3 : 1) * unit);
  return tones;
}

std::vector<Element> Measure(const std::vector<Steady::time_point>& starts, const std::vector<Steady::time_point>& ends,
                             bool squeeze, double unit) {
  const std::size_t n = std::min(starts.size(), ends.size());
  const std::vector<double> ideal = IdealTones(squeeze, n, unit);
  std::vector<Element> elements;
  double idealStart = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Element e{MsSince(starts[i], ends[i]), ideal[i], 0, 0, MsSince(starts[0], starts[i]) - idealStart};
    if (i + 1 < n) {
      e.space = MsSince(ends[i], starts[i + 1]);
      e.idealSpace = unit;
    }
    idealStart += ideal[i] + unit;
    elements.push_back(e);
  }
  return elements;
}

// The loop keys the hold; the elements its feedback heard.
std::vector<Element> RunLoop(std::uint16_t wpm, bool squeeze, double heldSeconds) {
  brellix::modMorse data;
  data.settings = brellix::Settings{brellix::kRoleNone, brellix::kRoleExtended, brellix::kRoleInput, 100, 200, kWaitMs};
  data.extras.Style = brellix::KeyingStyle::IambicB;
  data.extras.PaddleSpeed = wpm;
  brellix::test::FakeKeyingWindow window;
  const Steady::time_point start = Steady::now();
  const auto held = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(heldSeconds));
  const auto after = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kAfterHoldSeconds));
  HoldingSampler sampler(squeeze, start + held);
  brellix::SystemClock clock;
  brellix::SystemPause pause;
  brellix::RecordingEventPump pump;
  pump.onPump = [&](int) {
    if (Steady::now() > start + held + after) window.SetRunning(false);
  };
  brellix::RecordingKeySender sender;
  brellix::RecordingModalBoxes boxes;
  brellix::RecordingPassingMessages messages;
  ElementLog log;
  brellix::RunKeyingLoop(data, window, {sampler, clock, pause, pump, sender, boxes, messages}, &log);
  return Measure(log.starts, log.ends, squeeze, 1200.0 / wpm);
}

// The reference: the ideal schedule slept through the same pause, at most Wait at a time.
std::vector<Element> RunReference(std::uint16_t wpm, bool squeeze, std::size_t n) {
  brellix::SystemClock clock;
  brellix::SystemPause pause;
  std::vector<Steady::time_point> starts, ends;
  const std::uint32_t origin = clock.TickCount();
  std::uint32_t units = 0;
  const auto sleepUntil = [&](std::uint32_t at) {
    for (std::uint32_t now = clock.TickCount(); static_cast<std::int32_t>(now - at) < 0; now = clock.TickCount()) {
      pause.Sleep(std::min<std::uint32_t>(kWaitMs, at - now));
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    starts.push_back(Steady::now());
    units += squeeze && i % 2 == 1 ? 3 : 1;
    sleepUntil(origin + brellix::PaddleMs(wpm, units));
    ends.push_back(Steady::now());
    units += 1;
    sleepUntil(origin + brellix::PaddleMs(wpm, units));
  }
  return Measure(starts, ends, squeeze, 1200.0 / wpm);
}

struct Errors {
  std::vector<double> all;  // tones and spaces alike
  std::vector<double> drift;
  bool withinAPass = true;
};

Errors ErrorsOf(const std::vector<Element>& elements) {
  Errors errors;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    errors.all.push_back(e.tone - e.idealTone);
    if (i + 1 < elements.size()) errors.all.push_back(e.space - e.idealSpace);
    errors.drift.push_back(e.startDrift);
  }
  for (const double error : errors.all) errors.withinAPass = errors.withinAPass && std::abs(error) <= kWaitMs;
  return errors;
}

void Report(const char* what, const std::vector<Element>& elements, bool list) {
  const Errors errors = ErrorsOf(elements);
  std::printf(" %s: %zu elements, every tone and space within one pass (%d ms) of its ideal: %s\n", what,
              elements.size(), kWaitMs, errors.withinAPass ? "yes" : "NO");
  if (list) {
    std::printf("  errors, ms (tone/space of each element):");
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i % 8 == 0) std::printf("\n   ");
      std::printf(" %+.2f", elements[i].tone - elements[i].idealTone);
      if (i + 1 < elements.size()) std::printf("/%+.2f", elements[i].space - elements[i].idealSpace);
    }
    std::printf("\n");
  }
  std::printf("  %-24s %10s %10s %10s\n", "", "min", "median", "max");
  if (!errors.all.empty()) brellix::bench::PrintSpread("error, ms", errors.all, 2);
  if (!errors.drift.empty()) brellix::bench::PrintSpread("start drift, ms", errors.drift, 2);
}

}  // namespace

int main(int argc, char** argv) {
  const double heldSeconds = argc > 1 ? std::atof(argv[1]) : kDefaultHeldSeconds;
  if (heldSeconds <= 0) {
    std::fprintf(stderr, "usage: %s [seconds held (> 0)]\n", argv[0]);
    return 2;
  }
  bool allWithin = true;
  for (const std::uint16_t wpm : kSpeeds) {
    for (const bool squeeze : {false, true}) {
      std::printf("%u WPM (unit %.2f ms), %s held %.1f s, Wait %d\n", wpm, 1200.0 / wpm,
                  squeeze ? "a squeeze" : "the ton side", heldSeconds, kWaitMs);
      const std::vector<Element> loop = RunLoop(wpm, squeeze, heldSeconds);
      Report("the keying loop", loop, true);
      Report("reference, the schedule slept directly", RunReference(wpm, squeeze, loop.size()), false);
      allWithin = allWithin && ErrorsOf(loop).withinAPass;
    }
  }
  std::printf("every element of the loop within one pass of its ideal: %s\n", allWithin ? "yes" : "NO");
  return 0;
}
