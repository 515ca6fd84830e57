#include "engine/sign_classifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/translation.h"

namespace brellix {
namespace {

// The fixed form is the settings' rule: a press of at most TooLength is a ton,
// a silence of more than CharGap ends the code; the limits are read at every
// judgement, so a change shows at once.
TEST(FixedSignClassifier, JudgesByTheLimitsAtEveryBoundary) {
  struct Case {
    SignLimits limits;
    std::uint32_t length;
    bool ton;       // a press of this length
    bool endsCode;  // a silence of this length
  };
  const std::vector<Case> cases = {
      {{100, 200}, 0, true, false},     {{100, 200}, 1, true, false},
      {{100, 200}, 100, true, false},   {{100, 200}, 101, false, false},
      {{100, 200}, 200, false, false},  {{100, 200}, 201, false, true},
      {{10, 10}, 10, true, false},      {{10, 10}, 11, false, true},
      {{1000, 1000}, 1000, true, false}, {{1000, 1000}, 1001, false, true},
      // A negative setting counts as 0 ms: only a press of 0 ms is a ton, any silence ends a code.
      {{0, 0}, 0, true, false},         {{0, 0}, 1, false, true},
      {{100, 200}, 0xFFFFFFFFu, false, true},
  };
  SignLimits limits;
  SignClassifier fixed([&limits] { return limits; });
  EXPECT_FALSE(fixed.IsAdaptive());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limits.tooLength) + "/" + std::to_string(c.limits.charGap) + " at " +
                 std::to_string(c.length));
    limits = c.limits;
    EXPECT_EQ(fixed.Press(c.length), c.ton ? kTon : kToo);
    EXPECT_EQ(fixed.EndsCode(c.length), c.endsCode);
    fixed.Silence(c.length);
    EXPECT_EQ(fixed.InForce(), c.limits) << "the fixed form learns nothing";
  }
}

}  // namespace
}  // namespace brellix

namespace brellix {
namespace {

// A user keying codes at a steady speed: a ton of `unit` ms, a too of three,
// a silence of one unit between signs and three between codes.
struct Keyer {
  double unit;
  double tooUnits = 3;
};

// Plays the codes (written with "." for the ton) on the classifier and returns
// the codes it makes of them, one per entry: the signs it judged, a code ending
// wherever it judged a silence to end one.
std::vector<std::string> Play(SignClassifier& classifier, const std::vector<std::string>& codes, Keyer keyer) {
  std::vector<std::string> judged(1);
  bool first = true;
  for (const std::string& code : codes) {
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (!first) {
        const auto silence = static_cast<std::uint32_t>(keyer.unit * (i == 0 ? 3 : 1));
        if (classifier.EndsCode(silence) && !judged.back().empty()) judged.emplace_back();
        classifier.Silence(silence);
      }
      first = false;
      const auto held = static_cast<std::uint32_t>(keyer.unit * (code[i] == '.' ? 1 : keyer.tooUnits));
      judged.back() += classifier.Press(held) == kTon ? '.' : '-';
    }
  }
  return judged;
}

std::vector<std::string> Repeat(const std::vector<std::string>& codes, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), codes.begin(), codes.end());
  return all;
}

const std::vector<std::string> kParis = {".--.", ".-", ".-.", "..", "..."};

// From the first-run times to an 8 WPM user (a ton of 150 ms, which those times
// take for a too): the codes are right from the fourth code on, and the limits
// lie between the user's classes.
TEST(AdaptiveSignClassifier, FollowsAnEightWpmUserFromTheFirstRunTimesWithinThreeCodes) {
  SignClassifier adaptive = SignClassifier::Adaptive({100, 200});
  EXPECT_TRUE(adaptive.IsAdaptive());
  const std::vector<std::string> keyed = Repeat(kParis, 4);
  const std::vector<std::string> judged = Play(adaptive, keyed, {150});
  ASSERT_EQ(judged.size(), keyed.size());
  for (std::size_t i = 3; i < keyed.size(); ++i) EXPECT_EQ(judged[i], keyed[i]) << "code " << i;
  EXPECT_NE(judged[0], keyed[0]) << "the first code is keyed slower than the first-run times";
  const SignLimits learned = adaptive.InForce();
  EXPECT_GT(learned.tooLength, 170u);
  EXPECT_LT(learned.tooLength, 400u);
  EXPECT_GT(learned.charGap, 170u);
  EXPECT_LT(learned.charGap, 400u);
}

// What the user keys after a 20 WPM start, and what the limits may do meanwhile.
TEST(AdaptiveSignClassifier, StaysStableAgainstRunsOfOneSignAndAWildPress) {
  struct Case {
    const char* name;
    std::vector<std::string> codes;
    double heldFirst;  // the first press's length instead of its sign's, ms; 0 for none
  };
  const std::vector<Case> cases = {
      {"a run of tons", Repeat({"....", "...", "..", "."}, 10), 0},
      {"a run of toos", Repeat({"---", "--", "-----"}, 8), 0},
      {"one 900 ms press", kParis, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignClassifier adaptive = SignClassifier::Adaptive({100, 200});
    Play(adaptive, Repeat(kParis, 3), {60});
    const SignLimits before = adaptive.InForce();
    ASSERT_EQ(Play(adaptive, kParis, {60}), kParis) << "learned 20 WPM";
    std::vector<std::string> codes = c.codes;
    if (c.heldFirst > 0) {
      // The wild press is held in place of the first ton of the first code.
      EXPECT_EQ(adaptive.Press(static_cast<std::uint32_t>(c.heldFirst)), kToo);
      adaptive.Silence(60);
      codes.front().erase(0, 1);
    }
    const std::vector<std::string> judged = Play(adaptive, codes, {60});
    EXPECT_EQ(judged, codes);
    const SignLimits after = adaptive.InForce();
    // A limit moves by at most a quarter, and the classes are still told apart.
    EXPECT_NEAR(after.tooLength, before.tooLength, before.tooLength / 4.0);
    EXPECT_NEAR(after.charGap, before.charGap, before.charGap / 4.0);
    EXPECT_EQ(Play(adaptive, kParis, {60}), kParis);
  }
}

// Presses that jitter within their class never split it: each case's presses
// are judged as the signs they were keyed as, and afterwards the limit still
// lies between the classes. Lengths in ms; "." a ton, "-" a too.
TEST(AdaptiveSignClassifier, JitterWithinAClassNeverSplitsIt) {
  struct Case {
    const char* name;
    SignLimits start;
    std::vector<std::uint32_t> presses;
    const char* signs;
    std::uint32_t tonsUpTo;  // the longest ton keyed; the limit must stay at or above it
    std::uint32_t toosFrom;  // and below the shortest too
  };
  // A user of a 15 ms unit whose limit the classifier holds (the harmonic mean
  // of 15 and 45): a lone too among four tons must not take the longest ton
  // into its group.
  const std::vector<Case> cases = {
      {"one too and four tons at a 15 ms unit", {22, 45}, {56, 20, 12, 14, 20}, "-....", 20, 56},
      {"the same after more tons", {22, 45}, {56, 20, 12, 14, 20, 11, 19, 13, 20}, "-........", 20, 56},
      // A 60 ms unit, every press ±30 %, a too now and then.
      {"a 60 ms unit, ±30 %", {90, 180},
       {44, 78, 60, 170, 76, 42, 50, 78, 130, 47, 74, 77, 63, 234, 45, 78, 71, 55, 126, 78},
       "...-....-....-....-.", 78, 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignClassifier adaptive = SignClassifier::Adaptive(c.start);
    std::string judged;
    for (const std::uint32_t held : c.presses) judged += adaptive.Press(held) == kTon ? '.' : '-';
    EXPECT_EQ(judged, c.signs);
    EXPECT_GE(adaptive.InForce().tooLength, c.tonsUpTo);
    EXPECT_LT(adaptive.InForce().tooLength, c.toosFrom);
  }
}

TEST(AdaptiveSignClassifier, LimitsStayWithinTenAndAThousandMilliseconds) {
  struct Case {
    double unit;
    SignLimits expected;
  };
  for (const Case c : {Case{2, {10, 10}}, Case{1500, {1000, 1000}}}) {
    SCOPED_TRACE(c.unit);
    SignClassifier adaptive = SignClassifier::Adaptive({100, 200});
    Play(adaptive, Repeat(kParis, 10), {c.unit});
    EXPECT_EQ(adaptive.InForce(), c.expected);
  }
}

}  // namespace
}  // namespace brellix
