#pragma once
// The one place that judges a press as a ton or a too and a silence as the end
// of a code, for the keying loop and the interval test alike.
//
// The fixed form is the rule of the settings: a press of at most TooLength ms is
// a ton, a silence of more than CharGap ms ends the code; the two limits are
// asked for afresh at every judgement. The adaptive form starts from the limits
// in force and then follows the user: it learns the lengths of their tons and
// toos and of their silences inside and between codes, and puts each limit
// between the two classes it has learned.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace brellix {

// The two limits a press and a silence are judged by, in milliseconds.
struct SignLimits {
  std::uint32_t tooLength = 0;  // longest press that is a ton
  std::uint32_t charGap = 0;    // longest silence that does not end a code
  friend bool operator==(const SignLimits&, const SignLimits&) = default;
};

// Follows one quantity that comes in two classes, a short and a long one (tons
// and toos; silences between signs and between codes), and gives the limit
// between them: the harmonic mean of the two estimates, where a length is as
// many of its own spreads from either when both vary by the same share. It
// keeps the last 16 observations, splits them where the two groups lie
// furthest apart (a group may be a single observation), and moves each
// class's estimate by a share towards the mean of its group, or, when the
// group's median lies far off (the speed changed), all the way to it; by at
// most a factor of 1.5 per observation. Without two clear groups
// (a gap between them, medians 1.6 times apart) it teaches only the class the
// observations lie in, so a run of one class never drags the limit through it;
// an observation far outside both classes counts as three times beyond, so one
// wild press moves nothing far. When the last eight alone make two classes
// whose limit lies twice as far off, the user has changed: the older ones are
// forgotten.
class TwoClassTracker {
 public:
  // Observations remembered; about five characters of signs.
  static constexpr std::size_t kWindow = 16;

  // Starts with the limit given, the long class three times the short one. All
  // lengths are logarithms. `share` is the share of the way to its group's
  // mean that an estimate goes per observation (all of it at first).
  TwoClassTracker(double logLimit, double share);

  // Learns one observation.
  void Learn(double logLength);
  // The limit between the classes, and the estimates of the two classes.
  double LogLimit() const { return limit_; }
  double LogShort() const { return short_; }
  double LogLong() const { return long_; }

 private:
  void MoveLimit();
  double Share();

  std::array<double, kWindow> window_{};  // oldest overwritten first
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  double short_;
  double long_;
  double limit_;
  double share_;
  std::size_t moves_ = 0;  // estimates moved so far
};

class SignClassifier {
 public:
  // The fixed form: `limits` is asked at every judgement.
  explicit SignClassifier(std::function<SignLimits()> limits);
  // The adaptive form, starting from these limits.
  static SignClassifier Adaptive(SignLimits start);
  // The adaptive form from the limits `limits` gives now, or the fixed form asking it at every judgement.
  static SignClassifier For(bool adaptive, std::function<SignLimits()> limits);

  bool IsAdaptive() const { return adaptive_; }
  // The ton "･" or the too "-" for a press held this long; the adaptive form learns from it.
  std::string_view Press(std::uint32_t held);
  // True when a silence this long ends the code being keyed.
  bool EndsCode(std::uint32_t silence) const;
  // A whole silence, from a release to the next press; the adaptive form learns from it.
  void Silence(std::uint32_t silence);
  // The limits judged by now.
  SignLimits InForce() const;

 private:
  SignClassifier(bool adaptive, std::function<SignLimits()> limits, SignLimits start);

  bool adaptive_;
  std::function<SignLimits()> limits_;
  TwoClassTracker presses_;
  TwoClassTracker silences_;
  SignLimits learned_;  // the adaptive form's limits, worked out again only when it learns
};

}  // namespace brellix
