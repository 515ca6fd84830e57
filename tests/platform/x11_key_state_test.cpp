// The sampler against a real X server: presses of known length made by a helper
// process are timed by polling, as the keying loop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "harness.h"
#include "platform/x11/system_clock.h"
#include "platform/x11/x11_session.h"

namespace brellix {
namespace {

using e2e::Source;

constexpr std::uint32_t kPollPeriod = 10;  // the keying loop's default pause

struct PressCase {
  Source source;
  int milliseconds;
  KeySample down;  // how the sample reads while it is held
};

const PressCase kPresses[] = {
    {Source::ShiftLeft, 60, {false, true, false}},  {Source::ShiftRight, 150, {false, true, false}},
    {Source::CtrlLeft, 40, {true, false, false}},   {Source::CtrlRight, 230, {true, false, false}},
    {Source::LeftButton, 110, {false, false, true}},
};

e2e::Desktop::Options ServerOnly() {
  e2e::Desktop::Options options;
  options.startTarget = false;
  return options;
}

class KeyStateSamplerTest : public ::testing::TestWithParam<PressCase> {};

// Polls like the keying loop until the press has come and gone, and returns its
// measured length and the longest step between two polls near its edges.
struct Measured {
  std::uint32_t length = 0;
  std::uint32_t longestStep = 0;
  bool sawOtherSource = false;
  double held = -1;  // how long the helper really held it
};

std::optional<Measured> TimePress(KeyStateSampler& sampler, const KeySample& down, e2e::Hold& hold) {
  SystemClock clock;
  SystemPause pause;
  Measured measured;
  std::optional<std::uint32_t> pressedAt;
  std::uint32_t previous = clock.TickCount();
  const std::uint32_t start = previous;
  for (;;) {
    const KeySample sample = sampler.Sample();
    const std::uint32_t now = clock.TickCount();
    const std::uint32_t step = now - previous;
    previous = now;
    if (sample != KeySample{} && sample != down) measured.sawOtherSource = true;
    if (!pressedAt && sample == down) {
      pressedAt = now;
      measured.longestStep = std::max(measured.longestStep, step);
    } else if (pressedAt && sample == KeySample{}) {
      measured.longestStep = std::max(measured.longestStep, step);
      measured.length = now - *pressedAt;
      measured.held = hold.Wait();
      return measured;
    }
    if (now - start > 10000) return std::nullopt;
    pause.Sleep(kPollPeriod);
  }
}

TEST_P(KeyStateSamplerTest, TimesAPressToWithinOnePollPeriod) {
  const PressCase& press = GetParam();
  e2e::Desktop desktop(ServerOnly());
  auto opened = X11Session::Open(desktop.DisplayName());
  ASSERT_TRUE(opened.session) << opened.error;
  KeyStateSampler& sampler = opened.session->Sampler();
  ASSERT_EQ(sampler.Sample(), KeySample{});

  e2e::Hold hold = desktop.HoldFor(press.source, press.milliseconds, 50);
  const std::optional<Measured> measured = TimePress(sampler, press.down, hold);
  ASSERT_TRUE(measured) << "the press was never seen";
  EXPECT_FALSE(measured->sawOtherSource);
  // Each edge is seen at the first poll after it, so the length is off by at
  // most one poll step (plus the truncation of both readings to milliseconds).
  // The helper reports the length it really held, which a loaded machine can
  // stretch beyond the length asked for.
  ASSERT_GE(measured->held, press.milliseconds);
  const double tolerance = measured->longestStep + 1.0;
  EXPECT_NEAR(measured->length, measured->held, tolerance)
      << "longest poll step " << measured->longestStep << " ms, asked " << press.milliseconds;
  EXPECT_EQ(sampler.Sample(), KeySample{});
}

std::string SourceName(const ::testing::TestParamInfo<PressCase>& info) {
  constexpr const char* kNames[] = {"ShiftLeft", "ShiftRight", "CtrlLeft", "CtrlRight", "LeftButton"};
  return kNames[static_cast<int>(info.param.source)];
}

INSTANTIATE_TEST_SUITE_P(Sources, KeyStateSamplerTest, ::testing::ValuesIn(kPresses), SourceName);

TEST(KeyStateSamplerTest, SeesHeldSourcesTogether) {
  e2e::Desktop desktop(ServerOnly());
  auto opened = X11Session::Open(desktop.DisplayName());
  ASSERT_TRUE(opened.session) << opened.error;
  KeyStateSampler& sampler = opened.session->Sampler();
  desktop.Press(Source::CtrlRight);
  desktop.Press(Source::LeftButton);
  EXPECT_EQ(sampler.Sample(), (KeySample{true, false, true}));
  desktop.Press(Source::ShiftRight);
  EXPECT_EQ(sampler.Sample(), (KeySample{true, true, true}));
  desktop.Release(Source::CtrlRight);
  desktop.Release(Source::LeftButton);
  EXPECT_EQ(sampler.Sample(), (KeySample{false, true, false}));
  desktop.Release(Source::ShiftRight);
  EXPECT_EQ(sampler.Sample(), KeySample{});
}

}  // namespace
}  // namespace brellix
