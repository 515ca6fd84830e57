#include "engine/sign_classifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/translation.h"

namespace brellix {
namespace {

// A too is taken as three tons, and a silence between codes as three between
// signs, when the learning starts from a single limit.
const double kAssumedClassRatio = std::log(3.0);
// Two groups count as two classes only this far apart (as a factor of their
// medians); the two estimates are kept at least this far apart as well.
const double kLeastClassRatio = std::log(1.6);
// One observation moves an estimate by at most this factor.
const double kLargestStep = std::log(1.25);
// An observation further than this factor outside the two classes counts as this far.
const double kWildFactor = std::log(3.0);
// Observations needed before anything is learned.
constexpr std::size_t kFirstLearning = 4;
// Each group of a split holds at least this many observations.
constexpr std::size_t kLeastGroup = 2;

double Median(const double* first, std::size_t n) {
  return n % 2 == 1 ? first[n / 2] : (first[n / 2 - 1] + first[n / 2]) / 2;
}

// Moves an estimate towards a target by at most the largest step.
double Towards(double estimate, double target) {
  return estimate + std::clamp(target - estimate, -kLargestStep, kLargestStep);
}

std::uint32_t ClampedLimit(double logLimit) {
  const double ms = std::round(std::exp(logLimit));
  return static_cast<std::uint32_t>(
      std::clamp(ms, static_cast<double>(kShortestLearnedLimit), static_cast<double>(kLongestLearnedLimit)));
}

// The settings' rule for a negative or zero limit holds: such a limit is 0 ms.
double LogOf(std::uint32_t ms) { return std::log(static_cast<double>(std::max<std::uint32_t>(ms, 1))); }

}  // namespace

TwoClassTracker::TwoClassTracker(std::uint32_t limit)
    : short_(LogOf(limit) - kAssumedClassRatio / 2), long_(LogOf(limit) + kAssumedClassRatio / 2) {}

void TwoClassTracker::Learn(std::uint32_t length) {
  const double observed = std::clamp(LogOf(length), short_ - kWildFactor, long_ + kWildFactor);
  window_[next_] = observed;
  next_ = (next_ + 1) % kWindow;
  count_ = std::min(count_ + 1, kWindow);
  if (count_ < kFirstLearning) return;

  std::array<double, kWindow> sorted = window_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count_));
  const std::size_t n = count_;

  // The split where the two groups lie furthest apart: the largest variance between them.
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) total += sorted[i];
  std::size_t bestSplit = 0;
  double bestSpread = -1;
  double lowerSum = 0;
  for (std::size_t k = 1; k < n; ++k) {
    lowerSum += sorted[k - 1];
    if (k < kLeastGroup || n - k < kLeastGroup) continue;
    const double gap = (total - lowerSum) / static_cast<double>(n - k) - lowerSum / static_cast<double>(k);
    const double spread = static_cast<double>(k) * static_cast<double>(n - k) * gap * gap;
    if (spread > bestSpread) {
      bestSpread = spread;
      bestSplit = k;
    }
  }

  if (bestSplit != 0) {
    const double lower = Median(sorted.data(), bestSplit);
    const double upper = Median(sorted.data() + bestSplit, n - bestSplit);
    if (upper - lower >= kLeastClassRatio) {
      short_ = Towards(short_, lower);
      long_ = Towards(long_, upper);
      return;
    }
  }

  // One class only: teach the class the observations lie in, and keep the other.
  const double middle = Median(sorted.data(), n);
  if (middle <= (short_ + long_) / 2) {
    short_ = std::min(Towards(short_, middle), long_ - kLeastClassRatio);
  } else {
    long_ = std::max(Towards(long_, middle), short_ + kLeastClassRatio);
  }
}

std::uint32_t TwoClassTracker::Limit() const { return ClampedLimit((short_ + long_) / 2); }

SignClassifier::SignClassifier(std::function<SignLimits()> limits)
    : SignClassifier(false, std::move(limits), SignLimits{}) {}

SignClassifier SignClassifier::Adaptive(SignLimits start) { return SignClassifier(true, nullptr, start); }

SignClassifier::SignClassifier(bool adaptive, std::function<SignLimits()> limits, SignLimits start)
    : adaptive_(adaptive), limits_(std::move(limits)), presses_(start.tooLength), silences_(start.charGap) {}

std::string_view SignClassifier::Press(std::uint32_t held) {
  const std::string_view sign = held <= InForce().tooLength ? kTon : kToo;
  if (adaptive_) presses_.Learn(held);
  return sign;
}

bool SignClassifier::EndsCode(std::uint32_t silence) const { return silence > InForce().charGap; }

void SignClassifier::Silence(std::uint32_t silence) {
  if (adaptive_) silences_.Learn(silence);
}

SignLimits SignClassifier::InForce() const {
  if (!adaptive_) return limits_();
  return {presses_.Limit(), silences_.Limit()};
}

}  // namespace brellix
