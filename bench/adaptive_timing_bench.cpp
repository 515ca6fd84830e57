// Adaptive timing beside fixed times: seeded synthetic keying, replayed through
// the real keying loop on the fake clock (a pass every 10 ms, as Wait 10), and
// the characters typed compared with the text keyed.
//
// The keyers are made here, from parameters of their own: a unit length per
// character (the speed), presses of one unit (ton) and `tooRatio` units (too),
// silences of one unit between signs and three between characters, each
// length times a random factor. The text is letters, digits and spaces (the
// space keyed as a custom code, "..--"), over 600 characters.
//
// For each keyer: characters right (after an alignment that lets a split or a
// merged character cost only itself) with the first-run times 100/200, with
// the best fixed pair for that very trace (searched on the dialog's 10 ms
// grid), and with adaptive timing starting from 100/200. For the switch of
// users, also how many characters after the switch it takes until 50 in a row
// are right.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/keying_loop.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"
#include "engine/fake_keying_window.h"
#include "engine/morse_text.h"
#include "typing_texts.h"

namespace {

using brellix::KeySample;

constexpr std::int16_t kPassPeriodMs = 10;  // Wait
constexpr unsigned kDefaultSeed = 19;  // another one as the first argument
constexpr std::size_t kTextLength = 600;
constexpr double kSignGapUnits = 1;
constexpr double kCharGapUnits = 3;
const std::string kSpaceCode = "..--";

const std::map<char, std::string> kMorse = {
    {'a', ".-"},    {'b', "-..."},  {'c', "-.-."},  {'d', "-.."},   {'e', "."},     {'f', "..-."},
    {'g', "--."},   {'h', "...."},  {'i', ".."},    {'j', ".---"},  {'k', "-.-"},   {'l', ".-.."},
    {'m', "--"},    {'n', "-."},    {'o', "---"},   {'p', ".--."},  {'q', "--.-"},  {'r', ".-."},
    {'s', "..."},   {'t', "-"},     {'u', "..-"},   {'v', "...-"},  {'w', ".--"},   {'x', "-..-"},
    {'y', "-.--"},  {'z', "--.."},  {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"},
    {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."}, {'9', "----."},
    {' ', kSpaceCode}};

double WpmUnit(double wpm) { return 1200.0 / wpm; }

// How one keyer keys.
struct Keyer {
  const char* name;
  // The unit, ms, for the character at this index of the text.
  std::function<double(std::size_t)> unit;
  double pressJitter = 0.12;  // every press times a factor drawn evenly from 1 ± this
  double gapJitter = 0.12;    // every silence likewise
  double tooRatio = 3;        // a too in tons
  // A slow swing of the speed over the run, as with tiring and recovering: the
  // unit times exp(a sin(2 pi c i / n + phase)), of this amplitude a (on the
  // logarithm) and number of cycles c, the phase drawn from the seed.
  double swingAmplitude = 0;
  double swingCycles = 0;
  std::size_t switchAt = 0;  // the character where another user takes over; 0 for none
  unsigned seed = 1;
};

struct Press {
  std::uint32_t down;
  std::uint32_t up;
};

struct Trace {
  std::vector<Press> presses;
  std::string text;
  double tonCv = 0;  // the coefficient of variation of the ton lengths made
  std::uint32_t end = 0;
};

Trace Generate(const Keyer& keyer, const std::string& text) {
  std::mt19937 random(keyer.seed);
  std::uniform_real_distribution<double> pressFactor(1 - keyer.pressJitter, 1 + keyer.pressJitter);
  std::uniform_real_distribution<double> gapFactor(1 - keyer.gapJitter, 1 + keyer.gapJitter);
  const double phase = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(random);
  Trace trace;
  trace.text = text;
  double now = 1000;  // the first press a second after the start
  std::vector<double> tons;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const double swing = keyer.swingAmplitude *
                         std::sin(2 * std::numbers::pi * keyer.swingCycles * static_cast<double>(i) /
                                      static_cast<double>(text.size()) + phase);
    const double unit = keyer.unit(i) * std::exp(swing);
    const std::string& code = kMorse.at(text[i]);
    for (std::size_t s = 0; s < code.size(); ++s) {
      const double held = unit * (code[s] == '.' ? 1 : keyer.tooRatio) * pressFactor(random);
      if (code[s] == '.') tons.push_back(held);
      trace.presses.push_back({static_cast<std::uint32_t>(std::lround(now)),
                               static_cast<std::uint32_t>(std::lround(now + held))});
      now += held;
      now += unit * (s + 1 < code.size() ? kSignGapUnits : kCharGapUnits) * gapFactor(random);
    }
  }
  trace.end = static_cast<std::uint32_t>(now) + 3000;
  double sum = 0;
  double squares = 0;
  for (double t : tons) sum += t;
  const double mean = sum / static_cast<double>(tons.size());
  for (double t : tons) squares += (t - mean) * (t - mean);
  trace.tonCv = std::sqrt(squares / static_cast<double>(tons.size())) / mean;
  return trace;
}

// Shift is down while the clock lies within a press of the trace.
class TraceSampler : public brellix::KeyStateSampler {
 public:
  TraceSampler(const Trace& trace, brellix::FakeClock& clock) : trace_(trace), clock_(clock) {}
  KeySample Sample() override {
    const std::uint32_t now = clock_.Now();
    while (next_ < trace_.presses.size() && trace_.presses[next_].up <= now) ++next_;
    const bool down = next_ < trace_.presses.size() && trace_.presses[next_].down <= now;
    return KeySample{false, down, false};
  }

 private:
  const Trace& trace_;
  brellix::FakeClock& clock_;
  std::size_t next_ = 0;
};

class TextSender : public brellix::KeySender {
 public:
  brellix::SendResult Send(const std::vector<brellix::KeyStroke>& strokes) override {
    for (const brellix::KeyStroke& s : strokes) {
      if (s.kind == brellix::KeyStroke::Kind::Character) typed += static_cast<char>(s.character);
    }
    return {};
  }
  std::string typed;
};

// What the keying loop types for the trace with these times.
std::string Replay(const Trace& trace, std::int16_t tooLength, std::int16_t charGap, bool adaptive) {
  brellix::modMorse data;
  data.settings = brellix::Settings{0, 2, 1, tooLength, charGap, kPassPeriodMs};
  data.extras.AdaptiveTiming = adaptive;
  data.customCodes = brellix::CustomCodeTable{{brellix::test::Code(kSpaceCode)}, {" "}};
  brellix::FakeClock clock;
  TraceSampler sampler(trace, clock);
  brellix::RecordingEventPump pump;
  TextSender sender;
  brellix::RecordingModalBoxes boxes;
  brellix::RecordingPassingMessages messages;
  brellix::test::FakeKeyingWindow window;
  brellix::KeyingLoop loop(data, window, {sampler, clock, clock, pump, sender, boxes, messages});
  loop.Start();
  while (clock.Now() < trace.end) loop.Pass();
  return sender.typed;
}

// For each character of the text, whether it arrived right, after the alignment
// of least edits (a wrong, a missing and an extra character each cost one).
std::vector<bool> RightCharacters(const std::string& expected, const std::string& got) {
  const std::size_t n = expected.size();
  const std::size_t m = got.size();
  std::vector<std::vector<std::uint32_t>> cost(n + 1, std::vector<std::uint32_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) cost[i][0] = static_cast<std::uint32_t>(i);
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1,
                             cost[i - 1][j - 1] + (expected[i - 1] == got[j - 1] ? 0u : 1u)});
    }
  }
  std::vector<bool> right(n, false);
  for (std::size_t i = n, j = m; i > 0 && j > 0;) {
    if (cost[i][j] == cost[i - 1][j - 1] + (expected[i - 1] == got[j - 1] ? 0u : 1u)) {
      right[i - 1] = expected[i - 1] == got[j - 1];
      --i;
      --j;
    } else if (cost[i][j] == cost[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
  return right;
}

std::size_t CountRight(const std::vector<bool>& right) {
  return static_cast<std::size_t>(std::count(right.begin(), right.end(), true));
}

struct FixedPair {
  std::int16_t tooLength;
  std::int16_t charGap;
  std::size_t right;
};

// The best fixed pair for the trace on the 10 ms grid: each time searched in
// turn with the other held, until neither improves.
FixedPair BestFixedPair(const Trace& trace) {
  FixedPair best{100, 200, CountRight(RightCharacters(trace.text, Replay(trace, 100, 200, false)))};
  for (int round = 0; round < 3; ++round) {
    const FixedPair before = best;
    for (int which = 0; which < 2; ++which) {
      for (std::int16_t value = 10; value <= 1000; value += 10) {
        const std::int16_t too = which == 0 ? value : best.tooLength;
        const std::int16_t gap = which == 1 ? value : best.charGap;
        const std::size_t right = CountRight(RightCharacters(trace.text, Replay(trace, too, gap, false)));
        if (right > best.right) best = {too, gap, right};
      }
    }
    if (best.right == before.right) break;
  }
  return best;
}

// Characters after the switch until a run of this many right ones begins.
constexpr std::size_t kFollowedRun = 50;
std::size_t CharactersToFollow(const std::vector<bool>& right, std::size_t switchAt) {
  std::size_t runStart = switchAt;
  for (std::size_t i = switchAt; i < right.size(); ++i) {
    if (!right[i]) {
      runStart = i + 1;
    } else if (i + 1 - runStart >= kFollowedRun) {
      break;
    }
  }
  return runStart - switchAt;
}

double Percent(std::size_t right, std::size_t all) { return 100.0 * static_cast<double>(right) / static_cast<double>(all); }

}  // namespace

int main(int argc, char** argv) {
  const std::string text = brellix::bench::AsciiText(kTextLength);
  const std::size_t half = kTextLength / 2;
  std::vector<Keyer> keyers = {
      {"steady 20 WPM +-12 %", [](std::size_t) { return WpmUnit(20); }},
      {"slow 8 WPM +-12 %", [](std::size_t) { return WpmUnit(8); }},
      {"drift 8 -> 30 WPM",
       [](std::size_t i) {
         return WpmUnit(8) * std::pow(WpmUnit(30) / WpmUnit(8), static_cast<double>(i) / (kTextLength - 1));
       }},
      // The speed swings twice between about 8 and 18 WPM, each press ±20 % around
      // it: the tons' lengths vary by 30 % over the run.
      {"irregular, 12 WPM", [](std::size_t) { return WpmUnit(12); }, 0.20, 0.40, 2.2, 0.38, 2},
      {"switch 30 -> 10 WPM", [half](std::size_t i) { return WpmUnit(i < half ? 30 : 10); }},
      // The same spread of tons as the irregular keyer's, but all of it from press
      // to press: tons and toos overlap, so no classifier can tell them apart.
      {"irregular, per press only", [](std::size_t) { return WpmUnit(12); }, 0.52, 0.40, 2.2},
      // Every press and every silence ±30 %: a class spreads over nearly a factor
      // of two, yet tons and toos, and the two silences, never overlap.
      {"jitter 20 WPM +-30 %", [](std::size_t) { return WpmUnit(20); }, 0.30, 0.30},
      {"jitter 12 WPM +-30 %", [](std::size_t) { return WpmUnit(12); }, 0.30, 0.30},
  };
  keyers[4].switchAt = half;
  const unsigned seed = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : kDefaultSeed;
  for (Keyer& k : keyers) k.seed = seed;
  std::printf("seed %u\n", seed);

  std::printf("%-27s %6s %6s  %-18s %-22s %-18s\n", "keyer", "chars", "ton cv", "defaults 100/200",
              "best fixed pair", "adaptive");
  for (const Keyer& keyer : keyers) {
    const Trace trace = Generate(keyer, text);
    const std::size_t all = trace.text.size();
    const std::size_t defaults = CountRight(RightCharacters(trace.text, Replay(trace, 100, 200, false)));
    const FixedPair best = BestFixedPair(trace);
    const std::string adaptiveTyped = Replay(trace, 100, 200, true);
    const std::vector<bool> adaptive = RightCharacters(trace.text, adaptiveTyped);
    char bestText[40];
    std::snprintf(bestText, sizeof bestText, "%zu %5.1f%% (%d/%d)", best.right, Percent(best.right, all),
                  best.tooLength, best.charGap);
    std::printf("%-27s %6zu %5.0f%%  %4zu %6.1f %%      %-22s %4zu %6.1f %%", keyer.name, all, 100 * trace.tonCv,
                defaults, Percent(defaults, all), bestText, CountRight(adaptive), Percent(CountRight(adaptive), all));
    if (keyer.switchAt != 0) std::printf("   followed after %zu characters", CharactersToFollow(adaptive, keyer.switchAt));
    std::printf("\n");
  }
  return 0;
}
