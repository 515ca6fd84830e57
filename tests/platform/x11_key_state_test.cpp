// The sampler against a real X server: presses of known length made by a helper
// process are timed by polling, as the keying loop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "harness.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"
#include "x11_session_fixture.h"
#include "xkb_control.h"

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

// A server of the test's own, a session on it, and the desktop's settings.
class KeyStateOnServerTest : public X11SessionTest {
 protected:
  KeyStateOnServerTest() : X11SessionTest(ServerOnly()), xkb_(desktop_.DisplayName()) {}
  KeyStateSampler& sampler() { return session_->Sampler(); }

  e2e::XkbControl xkb_;
};

TEST_F(KeyStateOnServerTest, SeesHeldSourcesTogether) {
  desktop_.Press(Source::CtrlRight);
  desktop_.Press(Source::LeftButton);
  EXPECT_EQ(sampler().Sample(), (KeySample{true, false, true}));
  desktop_.Press(Source::ShiftRight);
  EXPECT_EQ(sampler().Sample(), (KeySample{true, true, true}));
  desktop_.Release(Source::CtrlRight);
  desktop_.Release(Source::LeftButton);
  EXPECT_EQ(sampler().Sample(), (KeySample{false, true, false}));
  desktop_.Release(Source::ShiftRight);
  EXPECT_EQ(sampler().Sample(), KeySample{});
}

// A modifier that StickyKeys latched or locked, or a lock set another way, is
// in the modifier state but no key is down: it never reads as a press.
TEST_F(KeyStateOnServerTest, LatchedAndLockedModifiersAreNotDown) {
  xkb_.SetStickyKeys(true);
  ASSERT_TRUE(xkb_.StickyKeysOn());

  struct Tap {
    Source source;
    unsigned latched;  // what the tap leaves latched and locked
    unsigned locked;
  };
  // Sticky Shift: a tap latches, a second locks, a third unlocks; Ctrl likewise.
  for (const Tap& tap : {Tap{Source::ShiftLeft, e2e::kShiftBit, 0}, Tap{Source::ShiftLeft, 0, e2e::kShiftBit},
                         Tap{Source::CtrlRight, e2e::kControlBit, e2e::kShiftBit},
                         Tap{Source::ShiftRight, e2e::kControlBit, 0}}) {
    SCOPED_TRACE(static_cast<int>(tap.source));
    desktop_.Press(tap.source);
    EXPECT_NE(sampler().Sample(), KeySample{});
    desktop_.Release(tap.source);
    ASSERT_EQ(xkb_.Latched(), tap.latched);
    ASSERT_EQ(xkb_.Locked() & (e2e::kShiftBit | e2e::kControlBit), tap.locked);
    EXPECT_EQ(sampler().Sample(), KeySample{});
  }
  xkb_.SetStickyKeys(false);
  // A Shift or Ctrl locked without StickyKeys (a Shift Lock key) reads as up too.
  xkb_.Lock(e2e::kShiftBit | e2e::kControlBit, e2e::kShiftBit | e2e::kControlBit);
  ASSERT_EQ(xkb_.Locked() & (e2e::kShiftBit | e2e::kControlBit), e2e::kShiftBit | e2e::kControlBit);
  EXPECT_EQ(sampler().Sample(), KeySample{});
  desktop_.Press(Source::ShiftLeft);
  EXPECT_EQ(sampler().Sample(), (KeySample{false, true, false}));
  desktop_.Release(Source::ShiftLeft);
}

// The left button is the first physical button: a left-handed button map swaps
// the logical buttons, not the key.
TEST_F(KeyStateOnServerTest, LeftButtonIsThePhysicalOneUnderALeftHandedMap) {
  ASSERT_EQ(sampler().Sample(), KeySample{});
  xkb_.SetPointerMapping({3, 2, 1});

  struct ButtonCase {
    int physical;
    bool reads;
  };
  for (const ButtonCase c : {ButtonCase{1, true}, ButtonCase{3, false}, ButtonCase{2, false}}) {
    SCOPED_TRACE(c.physical);
    xkb_.FakeButton(c.physical, true);
    EXPECT_EQ(sampler().Sample(), (KeySample{false, false, c.reads}));
    xkb_.FakeButton(c.physical, false);
    EXPECT_EQ(sampler().Sample(), KeySample{});
  }
}

// A layout option that turns Caps Lock into a Ctrl key is followed at once.
TEST_F(KeyStateOnServerTest, FollowsAKeyBoundToCtrlAfterTheKeymapChanges) {
  const int capsKey = xkb_.KeycodeOf("Caps_Lock");
  ASSERT_NE(capsKey, 0);
  ASSERT_EQ(sampler().Sample(), KeySample{});
  ASSERT_EQ(desktop_.Run({"setxkbmap", "-layout", "us", "-option", "ctrl:nocaps"}), 0);
  xkb_.FakeKey(capsKey, true);
  EXPECT_EQ(sampler().Sample(), (KeySample{true, false, false}));
  xkb_.FakeKey(capsKey, false);
  EXPECT_EQ(sampler().Sample(), KeySample{});
}

}  // namespace
}  // namespace brellix
