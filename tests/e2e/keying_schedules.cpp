#include "keying_schedules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace brellix::e2e {
namespace {

// After a letter's three units of silence, this much more before the next
// letter's first press, so that a late element of the program's cannot join them.
constexpr double kLetterMarginUnits = 2;
constexpr double kLeastLetterMargin = 100;

constexpr const char* kMorse[26] = {".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
                                    ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
                                    "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};

std::string_view CodeOrThrow(char letter) {
  const std::string_view code = MorseOf(letter);
  if (code.empty()) throw std::invalid_argument(std::string("no Morse for '") + letter + "'");
  return code;
}


// Collects edges at times in milliseconds, and gives them in the order of their times.
class EdgeList {
 public:
  void Add(double at, Source source, bool down) { edges_.push_back({source, down, static_cast<int>(std::lround(at))}); }
  std::vector<TimedEdge> Sorted() {
    std::stable_sort(edges_.begin(), edges_.end(), [](const TimedEdge& a, const TimedEdge& b) { return a.at < b.at; });
    return edges_;
  }

 private:
  std::vector<TimedEdge> edges_;
};

}  // namespace

std::string_view MorseOf(char letter) {
  if (letter < 'a' || letter > 'z') return {};
  return kMorse[letter - 'a'];
}

std::vector<TimedEdge> TwoSwitchEdges(std::string_view text, const TwoSwitchPlan& plan) {
  std::mt19937 draws(plan.seed);
  std::uniform_int_distribution<int> length(plan.shortestPress, plan.longestPress);
  EdgeList edges;
  double at = 0;
  for (const char letter : text) {
    const std::string_view code = CodeOrThrow(letter);
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (i > 0) at += plan.signGap;
      const Source side = code[i] == '.' ? plan.ton : plan.too;
      edges.Add(at, side, true);
      at += length(draws);
      edges.Add(at, side, false);
    }
    if (plan.end) {
      at += plan.signGap;
      edges.Add(at, *plan.end, true);
      at += plan.endPress;
      edges.Add(at, *plan.end, false);
      at += plan.signGap;
    } else {
      at += plan.letterGap;
    }
  }
  return edges.Sorted();
}

TwoSwitchPlan RandomPressPlan(int charGap) {
  TwoSwitchPlan plan;
  plan.seed = kPressSeed;
  plan.shortestPress = 10;
  plan.longestPress = 600;
  plan.signGap = charGap / 3;
  plan.letterGap = charGap + 300;
  return plan;
}

TwoSwitchPlan EndSwitchPlan() {
  TwoSwitchPlan plan;
  plan.end = Source::ShiftLeft;
  plan.shortestPress = 80;
  plan.longestPress = 80;
  plan.signGap = 80;
  return plan;
}

std::vector<TimedEdge> PaddleEdges(std::string_view text, Source tonSide, Source tooSide, int wpm) {
  const double unit = 1200.0 / wpm;
  EdgeList edges;
  double letterStart = 0;
  for (const char letter : text) {
    const std::string_view code = CodeOrThrow(letter);
    const std::size_t n = code.size();
    std::vector<double> starts(n), tones(n);
    for (std::size_t k = 0; k < n; ++k) {
      tones[k] = code[k] == '.' ? unit : 3 * unit;
      starts[k] = k == 0 ? letterStart : starts[k - 1] + tones[k - 1] + unit;
    }
    const auto side = [&](std::size_t k) { return code[k] == '.' ? tonSide : tooSide; };
    // The middle of an element with its space: the farthest from both of its ends.
    const auto middle = [&](std::size_t k) { return starts[k] + (tones[k] + unit) / 2; };
    const double overlap = unit / 8;
    // Ends alternating: the squeeze let go during the second-to-last element
    // leaves the last to iambic B.
    const bool completed = n >= 3 && code[n - 1] == code[n - 3] && code[n - 2] != code[n - 1];
    const std::size_t lastKeyed = completed ? n - 2 : n - 1;
    edges.Add(letterStart, side(0), true);
    for (std::size_t k = 0; k < lastKeyed; ++k) {
      if (code[k + 1] == code[k]) continue;  // the side held repeats its element
      edges.Add(middle(k) - overlap, side(k + 1), true);
      const bool squeezedToTheEnd = completed && k + 1 == lastKeyed;
      if (!squeezedToTheEnd) edges.Add(middle(k) + overlap, side(k), false);
    }
    edges.Add(middle(lastKeyed), side(lastKeyed), false);
    if (completed) edges.Add(middle(lastKeyed), side(lastKeyed - 1), false);
    const double lastToneEnd = starts[n - 1] + tones[n - 1];
    letterStart = lastToneEnd + 3 * unit + std::max(kLetterMarginUnits * unit, kLeastLetterMargin);
  }
  return edges.Sorted();
}

std::string DescribeEdges(const std::vector<TimedEdge>& edges, const std::vector<double>& made) {
  std::string text;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    char item[64];
    std::snprintf(item, sizeof item, "%s%c%s %d", i == 0 ? "" : ", ", edges[i].down ? '+' : '-',
                  SourceName(edges[i].source), edges[i].at);
    text += item;
    if (i < made.size()) {
      std::snprintf(item, sizeof item, " (%.1f)", made[i]);
      text += item;
    }
  }
  return text;
}

double LatestBy(const std::vector<TimedEdge>& edges, const std::vector<double>& made) {
  double latest = 0;
  for (std::size_t i = 0; i < edges.size() && i < made.size(); ++i) latest = std::max(latest, made[i] - edges[i].at);
  return latest;
}

double PlayedSpan(const std::vector<double>& made) { return made.empty() ? 0 : made.back() - made.front(); }

std::string KeyingModeLines(std::string_view mode, std::string_view ton, std::string_view too, std::string_view end,
                            int paddleSpeed) {
  return "KeyingMode=" + std::string(mode) + "\nTonSwitch=" + std::string(ton) + "\nTooSwitch=" + std::string(too) +
         "\nEndSwitch=" + std::string(end) + "\nPaddleSpeed=" + std::to_string(paddleSpeed) + "\n";
}

}  // namespace brellix::e2e
