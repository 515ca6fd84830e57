#include "engine/sign_classifier.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/translation.h"
#include "store/settings.h"

namespace brellix {
namespace {

// Learning starts from a single limit, taken as lying between a short class of
// two thirds of it and a long class three times as long (a too of three tons,
// a silence between codes of three between signs).
const double kShortBelowLimit = std::log(1.5);
const double kLongAboveLimit = std::log(2.0);
// The share of the way to their groups' means that the estimates go per
// observation: an eighth, so that a limit is steady while lengths jitter (a
// press or a silence ±30 % is common); a change of speed goes all the way.
constexpr double kPressShare = 0.125;
constexpr double kSilenceShare = 0.125;
// Two groups count as two classes only this far apart (as a factor of their
// medians); the two estimates are kept at least this far apart as well.
const double kLeastClassRatio = std::log(1.6);
// Nothing lies between two groups that are two classes: the shortest of the long
// group is at least this factor longer than the longest of the short one.
const double kLeastJump = std::log(1.2);
// The limit stays at least this factor away from either class's estimate.
const double kLimitMargin = std::log(1.15);
// One observation moves an estimate by at most this factor.
const double kLargestStep = std::log(1.5);
// An observation further than this factor outside the two classes counts as this far.
const double kWildFactor = std::log(3.0);
// A group of a split that shows a change of speed holds at least this many observations.
constexpr std::size_t kLeastChangedGroup = 2;
// Observations needed before anything is learned.
constexpr std::size_t kFirstLearning = 4;
// The last observations that may show on their own that the speed has changed.
constexpr std::size_t kRecent = 8;
// and how far their limit lies from the one in force for that.
const double kChangedUser = std::log(2.0);

double Median(const double* first, std::size_t n) {
  return n % 2 == 1 ? first[n / 2] : (first[n / 2 - 1] + first[n / 2]) / 2;
}

// The mean follows a class more steadily than the median, which jumps from one
// length to the next when the lengths come in steps of a pass.
double Mean(const double* first, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += first[i];
  return sum / static_cast<double>(n);
}

// A group's median this far from its class's estimate means the user's speed
// has changed, not that lengths vary: the estimate then goes all the way.
const double kChangedSpeed = std::log(1.5);

double ShareFor(double share, double difference) { return std::abs(difference) > kChangedSpeed ? 1.0 : share; }

// Moves an estimate towards a target by at most the largest step.
double Towards(double estimate, double target) {
  return estimate + std::clamp(target - estimate, -kLargestStep, kLargestStep);
}

// Moves a class's estimate after its group: by the share towards the group's
// mean while the lengths only jitter; all the way to its median (within the
// largest step) once the speed has changed.
double Follow(double estimate, double median, double mean, double share) {
  if (std::abs(median - estimate) > kChangedSpeed) return Towards(estimate, median);
  return Towards(estimate, estimate + share * (mean - estimate));
}

std::uint32_t ClampedLimit(double logLimit) {
  const double ms = std::round(std::exp(logLimit));
  return static_cast<std::uint32_t>(
      std::clamp(ms, static_cast<double>(kShortestTime), static_cast<double>(kLongestTime)));
}

// The settings' rule for a negative or zero limit holds: such a limit is 0 ms.
double LogOf(std::uint32_t ms) { return std::log(static_cast<double>(std::max<std::uint32_t>(ms, 1))); }

// The limit between two classes: the harmonic mean of their estimates, where a
// length is as many of its own spreads from each when both vary by the same share.
double LimitBetween(double logShort, double logLong) {
  const double s = std::exp(logShort);
  const double l = std::exp(logLong);
  return std::log(2 * s * l / (s + l));
}

}  // namespace

TwoClassTracker::TwoClassTracker(double logLimit, double share)
    : short_(logLimit - kShortBelowLimit), long_(logLimit + kLongAboveLimit), limit_(logLimit), share_(share) {}

namespace {

struct Groups {
  double lower;  // the medians of the two groups
  double upper;
  double lowerMean;  // the means of the two groups
  double upperMean;
  std::size_t lowerCount;  // and how many observations each holds
  std::size_t upperCount;
};

// The two groups of the sorted observations when they are two classes: split
// where they lie furthest apart (the largest variance between them, of the
// lengths themselves, where a long class stands out), far enough apart, with a
// gap between them; each group holds at least `leastGroup` observations.
std::optional<Groups> SplitIntoClasses(const double* sorted, std::size_t n, std::size_t leastGroup) {
  std::array<double, TwoClassTracker::kWindow> lengths{};
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) total += lengths[i] = std::exp(sorted[i]);
  std::size_t bestSplit = 0;
  double bestSpread = -1;
  double lowerSum = 0;
  for (std::size_t k = 1; k < n; ++k) {
    lowerSum += lengths[k - 1];
    if (k < leastGroup || n - k < leastGroup) continue;
    const double gap = (total - lowerSum) / static_cast<double>(n - k) - lowerSum / static_cast<double>(k);
    const double spread = static_cast<double>(k) * static_cast<double>(n - k) * gap * gap;
    if (spread > bestSpread) {
      bestSpread = spread;
      bestSplit = k;
    }
  }
  if (bestSplit == 0) return std::nullopt;
  const Groups groups{Median(sorted, bestSplit), Median(sorted + bestSplit, n - bestSplit), Mean(sorted, bestSplit),
                      Mean(sorted + bestSplit, n - bestSplit), bestSplit, n - bestSplit};
  const double jump = sorted[bestSplit] - sorted[bestSplit - 1];
  if (groups.upper - groups.lower < kLeastClassRatio || jump < kLeastJump) return std::nullopt;
  return groups;
}

// The two classes of the sorted observations, given the estimates of the
// short and the long class. A group may be one observation: a lone too among
// tons is a class of its own; made to take the longest ton with it, it would
// teach that ton, and every ton as long, as a too. But a lone observation far
// from its class's estimate is a wild press, not a class: then each group
// needs two.
std::optional<Groups> Classes(const double* sorted, std::size_t n, double logShort, double logLong) {
  const std::optional<Groups> groups = SplitIntoClasses(sorted, n, 1);
  const bool wildLower = groups && groups->lowerCount == 1 && std::abs(groups->lower - logShort) > kChangedSpeed;
  const bool wildUpper = groups && groups->upperCount == 1 && std::abs(groups->upper - logLong) > kChangedSpeed;
  return wildLower || wildUpper ? SplitIntoClasses(sorted, n, kLeastChangedGroup) : groups;
}

// The observations of the window, oldest first, the last `n` of them sorted.
std::array<double, TwoClassTracker::kWindow> LastSorted(const std::array<double, TwoClassTracker::kWindow>& window,
                                                        std::size_t next, std::size_t n) {
  std::array<double, TwoClassTracker::kWindow> last{};
  for (std::size_t i = 0; i < n; ++i) {
    last[i] = window[(next + TwoClassTracker::kWindow - n + i) % TwoClassTracker::kWindow];
  }
  std::sort(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(n));
  return last;
}

}  // namespace

void TwoClassTracker::Learn(double logLength) {
  const double observed = std::clamp(logLength, short_ - kWildFactor, long_ + kWildFactor);
  window_[next_] = observed;
  next_ = (next_ + 1) % kWindow;
  count_ = std::min(count_ + 1, kWindow);
  if (count_ < kFirstLearning) return;

  // Another user, or the same at another speed: the last observations alone
  // make two classes whose limit lies far from the one in force. The older
  // observations are forgotten and the estimates go straight to the new classes.
  if (count_ >= kRecent) {
    const std::array<double, kWindow> recent = LastSorted(window_, next_, kRecent);
    if (const std::optional<Groups> now = SplitIntoClasses(recent.data(), kRecent, kLeastChangedGroup)) {
      if (std::abs(LimitBetween(now->lower, now->upper) - limit_) > kChangedUser) {
        std::copy(recent.begin(), recent.begin() + kRecent, window_.begin());
        count_ = next_ = kRecent;
        short_ = now->lower;
        long_ = now->upper;
        MoveLimit();
        return;
      }
    }
  }

  const std::array<double, kWindow> sorted = LastSorted(window_, next_, count_);
  const std::size_t n = count_;
  const double share = Share();
  if (const std::optional<Groups> groups = Classes(sorted.data(), n, short_, long_)) {
    short_ = Follow(short_, groups->lower, groups->lowerMean, share);
    long_ = Follow(long_, groups->upper, groups->upperMean, share);
    MoveLimit();
    return;
  }

  // One class only: teach the class the observations lie in, and keep the other.
  const double middle = Median(sorted.data(), n);
  if (middle <= limit_) {
    short_ = std::min(Towards(short_, short_ + ShareFor(share, middle - short_) * (middle - short_)),
                      long_ - kLeastClassRatio);
  } else {
    long_ = std::max(Towards(long_, long_ + ShareFor(share, middle - long_) * (middle - long_)),
                     short_ + kLeastClassRatio);
  }
  MoveLimit();
}

void TwoClassTracker::MoveLimit() {
  limit_ = std::clamp(LimitBetween(short_, long_), short_ + kLimitMargin, long_ - kLimitMargin);
}

double TwoClassTracker::Share() {
  // The first observations are averaged alike; later ones weigh by the share.
  ++moves_;
  return std::max(share_, 1.0 / static_cast<double>(moves_));
}

SignClassifier::SignClassifier(std::function<SignLimits()> limits)
    : SignClassifier(false, std::move(limits), SignLimits{}) {}

SignClassifier SignClassifier::Adaptive(SignLimits start) { return SignClassifier(true, nullptr, start); }

SignClassifier SignClassifier::For(bool adaptive, std::function<SignLimits()> limits) {
  return adaptive ? Adaptive(limits()) : SignClassifier(std::move(limits));
}

SignClassifier::SignClassifier(bool adaptive, std::function<SignLimits()> limits, SignLimits start)
    : adaptive_(adaptive),
      limits_(std::move(limits)),
      presses_(LogOf(start.tooLength), kPressShare),
      silences_(LogOf(start.charGap), kSilenceShare),
      learned_{ClampedLimit(presses_.LogLimit()), ClampedLimit(silences_.LogLimit())} {}

std::string_view SignClassifier::Press(std::uint32_t held) {
  const std::string_view sign = held <= InForce().tooLength ? kTon : kToo;
  if (adaptive_) {
    presses_.Learn(LogOf(held));
    learned_.tooLength = ClampedLimit(presses_.LogLimit());
  }
  return sign;
}

bool SignClassifier::EndsCode(std::uint32_t silence) const { return silence > InForce().charGap; }

void SignClassifier::Silence(std::uint32_t silence) {
  if (!adaptive_) return;
  silences_.Learn(LogOf(silence));
  learned_.charGap = ClampedLimit(silences_.LogLimit());
}

SignLimits SignClassifier::InForce() const {
  return adaptive_ ? learned_ : limits_();
}

}  // namespace brellix
