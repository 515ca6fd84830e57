// Keying at any speed: the real keying loop on a private Xvfb desktop keys 200
// letters (±12 % jitter on every length, the dot/dash limit and the letter gap
// at two dots) played on Shift by the harness's Morse player, at each speed
// and each Wait, once judged by the edges the sampler tells with their times
// and once by the state of each pass alone (the edges dropped, as the loop
// judges a sampler that polls, and as it judged every sampler before). Then
// the options dialog's interval test (a pass every 10 ms whatever Wait is) the
// same two ways: the codes it shows between its blanks against the codes
// played. Beside them, how many codes the player's real presses and silences
// made for the limits (a loaded machine can stretch one past a limit, and
// then no reading can be right). The two ways run interleaved (the order turns each round), each
// round with a seed of its own; each figure is min / median / max over the
// rounds of the characters (or codes) right out of 200.
//
//   x11_keying_bench [rounds (5)] [speeds (20,40,80,120,160,200,240)] [waits (10,5,2)] [interval test (1)]
//                    [first round's seed (11)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/interval_test.h"
#include "harness.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"
#include "spread.h"
#include "x11_keying_rig.h"

namespace {

using brellix::bench::Speed;
using brellix::bench::SpeedFor;

std::vector<int> Numbers(const char* list) {
  std::vector<int> numbers;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::atoi(item.c_str()));
  return numbers;
}

// The options dialog's test box and its two times, until a deadline.
class TestWindow final : public brellix::IntervalTestWindow {
 public:
  TestWindow(std::uint32_t limit, std::chrono::steady_clock::time_point deadline)
      : limit_(limit), deadline_(deadline) {}
  bool TestRunning() const override { return running_ && std::chrono::steady_clock::now() < deadline_; }
  void SetTestRunning(bool running) override { running_ = running; }
  std::string TestSymbolText() const override { return text_; }
  void SetTestSymbolText(const std::string& text) override { text_ = text; }
  std::uint32_t ShownTooLength() const override { return limit_; }
  std::uint32_t ShownCharGap() const override { return limit_; }

 private:
  std::uint32_t limit_;
  std::chrono::steady_clock::time_point deadline_;
  bool running_ = false;
  std::string text_;
};

// 200 letters' codes played on Shift into the interval test; the codes right,
// and in `reallyKeyed` how many the player's real lengths made.
std::size_t TestCodes(brellix::e2e::Desktop& desktop, brellix::KeyStateSampler& sampler, const Speed& speed,
                      std::size_t& reallyKeyed) {
  const std::vector<std::string> letters = {".", "-", "..", ".-", "-.", "--", "..."};
  const brellix::e2e::MorseTiming& timing = speed.timing;
  std::string played = " ";
  double longest = timing.delay;
  for (std::size_t i = 0; i < 200; ++i) {
    const std::string& dots = letters[i % letters.size()];
    played += brellix::bench::ProgramCode(dots) + " ";
    longest += (static_cast<double>(dots.size()) * (timing.too + timing.signGap) + timing.codeGap) * 1.12;
  }
  brellix::e2e::Playing playing = desktop.Play(brellix::e2e::Source::ShiftLeft, played, timing);
  TestWindow window(static_cast<std::uint32_t>(speed.settings.TooLength),
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(longest) + 1000));
  brellix::SystemClock clock;
  brellix::SystemPause pause;
  brellix::RecordingEventPump pump;
  brellix::RunIntervalTest(window, {sampler, clock, pause, pump});
  reallyKeyed = brellix::bench::CodesAsReallyKeyed(played, playing, speed);
  return brellix::bench::WordsInCommon(played, window.TestSymbolText());
}

struct Figures {
  std::vector<double> polled;
  std::vector<double> timed;
  std::vector<double> played;  // the codes the player's real lengths made, in the runs by edges
};

void PrintRow(const std::string& what, const Figures& figures) {
  const auto spread = [](const std::vector<double>& values) {
    const brellix::bench::Spread s = brellix::bench::SpreadOf(values);
    char text[40];
    std::snprintf(text, sizeof text, "%3.0f %3.0f %3.0f", s.min, s.median, s.max);
    return std::string(text);
  };
  std::printf("%-24s %-16s %-16s %-16s\n", what.c_str(), spread(figures.polled).c_str(), spread(figures.timed).c_str(),
              spread(figures.played).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<int> speeds = Numbers(argc > 2 ? argv[2] : "20,40,80,120,160,200,240");
  const std::vector<int> waits = Numbers(argc > 3 ? argv[3] : "10,5,2");
  const bool intervalTest = argc > 4 ? std::atoi(argv[4]) != 0 : true;
  const unsigned firstSeed = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 11;

  brellix::e2e::Desktop desktop;
  auto opened = brellix::X11Session::Open(desktop.DisplayName());
  if (!opened.session) {
    std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
    return 1;
  }
  brellix::KeyStateSampler& timed = opened.session->Sampler();
  brellix::bench::StateOnlySampler polled(timed);

  std::map<std::pair<int, int>, Figures> loop;  // (WPM, Wait)
  std::map<int, Figures> test;                  // WPM
  std::printf("%-6s %-6s %-5s %-14s %8s %8s %8s\n", "round", "WPM", "Wait", "", "by state", "by edges", "played");
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = firstSeed + static_cast<unsigned>(round);
    const bool edgesFirst = round % 2 == 1;
    for (int wpm : speeds) {
      for (int wait : waits) {
        const Speed speed = SpeedFor(wpm, static_cast<std::int16_t>(wait), seed);
        double right[2] = {};
        std::size_t played = 0;
        for (int k = 0; k < 2; ++k) {
          const bool byEdges = (k == 0) == edgesFirst;
          std::size_t keyed = 0;
          right[byEdges ? 1 : 0] = static_cast<double>(brellix::bench::KeyLetters(
              desktop, *opened.session, byEdges ? timed : polled, speed, false, 200, &keyed));
          if (byEdges) played = keyed;
        }
        loop[{wpm, wait}].polled.push_back(right[0]);
        loop[{wpm, wait}].timed.push_back(right[1]);
        loop[{wpm, wait}].played.push_back(static_cast<double>(played));
        std::printf("%-6d %-6d %-5d %-14s %8.0f %8.0f %8zu\n", round + 1, wpm, wait, "keying loop", right[0], right[1],
                    played);
        std::fflush(stdout);
      }
      if (!intervalTest) continue;
      const Speed speed = SpeedFor(wpm, brellix::kFirstRunSettings.Wait, seed);
      double right[2] = {};
      std::size_t played = 0;
      for (int k = 0; k < 2; ++k) {
        const bool byEdges = (k == 0) == edgesFirst;
        std::size_t keyed = 0;
        right[byEdges ? 1 : 0] = static_cast<double>(TestCodes(desktop, byEdges ? timed : polled, speed, keyed));
        if (byEdges) played = keyed;
      }
      test[wpm].polled.push_back(right[0]);
      test[wpm].timed.push_back(right[1]);
      test[wpm].played.push_back(static_cast<double>(played));
      std::printf("%-6d %-6d %-5s %-14s %8.0f %8.0f %8zu\n", round + 1, wpm, "-", "interval test", right[0], right[1],
                  played);
      std::fflush(stdout);
    }
  }

  std::printf("\nright of 200, min median max over %d rounds\n", rounds);
  std::printf("%-24s %-16s %-16s %-16s\n", "", "by state", "by edges", "as played");
  for (const auto& [key, figures] : loop) {
    PrintRow(std::to_string(key.first) + " WPM, Wait " + std::to_string(key.second), figures);
  }
  for (const auto& [wpm, figures] : test) PrintRow(std::to_string(wpm) + " WPM, interval test", figures);
  return 0;
}
