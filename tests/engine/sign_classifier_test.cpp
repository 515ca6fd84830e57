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
