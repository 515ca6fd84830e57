// The policy of a send, against a fake typer and a user scripted on the test's
// clock: the timeline table that every desktop's typer runs too.
#include "platform/send_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "send_timelines.h"

namespace brellix {
namespace {

using send_timelines::SendTimeline;

// How long each key takes the typer, on the test's clock.
constexpr std::uint32_t kKeyTime = 10;

// The fake desktop: a typer whose keys take kKeyTime on the test's clock and
// that waits for the user's hand, which it reads as it was last set.
class FakeDesktop final : public send_timelines::TimelineDesktop, public KeyTyper {
 public:
  explicit FakeDesktop(FakeClock& clock) : clock_(clock) {}

  KeyTyper& Typer() override { return *this; }
  void Hold(bool down, const std::string&) override { held_ = down; }
  bool KeepsUserModifiersOff() const override { return false; }
  std::string Received(const std::string&) override { return typed_; }

  Reason Begin(const std::vector<PlannedKey>& keys, const std::vector<KeyStroke>& strokes) override {
    keys_ = keys;
    strokes_ = strokes;
    return {};
  }
  Reason Ready(std::size_t) override { return {}; }
  bool UserModifierHeld() override { return held_; }
  Reason Modifier(ModifierBits, bool) override { return {}; }
  Reason Key(std::size_t index, std::uint8_t) override {
    typed_ += static_cast<char>(strokes_[keys_[index].stroke].character);
    clock_.Set(clock_.Now() + kKeyTime);
    return {};
  }
  void KeyDone() override {}
  Reason End() override { return {}; }

 private:
  FakeClock& clock_;
  bool held_ = false;
  std::vector<PlannedKey> keys_;
  std::vector<KeyStroke> strokes_;
  std::string typed_;
};

class SendDriverTimeline : public ::testing::TestWithParam<SendTimeline> {};

TEST_P(SendDriverTimeline, ReachesTheTyper) {
  FakeClock clock;
  FakeDesktop desktop(clock);
  send_timelines::RunSendTimeline(desktop, GetParam(), clock, clock, /*timed=*/true);
  // The wait polls in its own small steps, never longer than the limit in all.
  for (std::uint32_t pause : clock.sleeps()) EXPECT_EQ(pause, kHeldModifierPollStep.count());
}

INSTANTIATE_TEST_SUITE_P(Timelines, SendDriverTimeline, ::testing::ValuesIn(send_timelines::Timelines()),
                         send_timelines::RowName);

std::vector<KeyStroke> Strokes(std::u32string_view text, std::uint8_t modifiers = kNoModifier) {
  std::vector<KeyStroke> strokes;
  for (char32_t c : text) strokes.push_back(KeyStroke::Char(c, modifiers));
  return strokes;
}

TEST(SendDriver, TheStrokesModifiersGoDownInOrderAroundItsKeyAndUpAfterAFaultToo) {
  FakeClock clock;
  FakeDesktop desktop(clock);
  SendTimeline failingSecond{"failing second", {}, {}, {}, 1, "", ""};
  send_timelines::ScriptedTyper typer(desktop, failingSecond, clock, /*timed=*/true);
  SendDriver driver(clock, clock, kHeldModifierWait, [] { return false; });
  const SendResult result = driver.Send(typer, Strokes(U"xy", kAltBit | kCtrlBit | kShiftBit));
  EXPECT_EQ(typer.Logged(),
            "begin +Alt +Ctrl +Shift x@0 -Shift -Ctrl -Alt +Alt +Ctrl +Shift refused -Shift -Ctrl -Alt end");
  EXPECT_FALSE(result.ok);
}

TEST(SendDriver, AStrokeOnNoKeyFailsTheSendBeforeTheTyperIsAsked) {
  FakeClock clock;
  FakeDesktop desktop(clock);
  SendTimeline nothing{"nothing", {}, {}, {}, {}, "", ""};
  send_timelines::ScriptedTyper typer(desktop, nothing, clock, /*timed=*/true);
  SendDriver driver(clock, clock, kHeldModifierWait, [] { return false; });
  const SendResult result = driver.Send(typer, {KeyStroke::Char(U'a'), KeyStroke::Char(U'\x01')});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(typer.Logged(), "");
  // CR LF is one Enter; an empty send asks nothing.
  EXPECT_TRUE(driver.Send(typer, {}).ok);
  EXPECT_EQ(typer.Logged(), "");
}

TEST(SendPlan, CrLfIsOneEnterControlCharactersAreTheirKeysAndTheRestStayCharacters) {
  const SendPlan plan = PlanSend({KeyStroke::Char(U'a'), KeyStroke::Char(U'\r'), KeyStroke::Char(U'\n'),
                                  KeyStroke::Char(U'\n'), KeyStroke::Char(U'\t', kCtrlBit), KeyStroke::Char(U'\b'),
                                  KeyStroke::Char(U'あ'), KeyStroke::Char(U'\U0001F600'),
                                  KeyStroke::Named(NamedKey::Tab, kShiftBit)});
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  const auto character = [](char32_t c, std::size_t stroke) {
    return PlannedKey{false, c, NamedKey::Backspace, kNoModifier, stroke};
  };
  const auto named = [](NamedKey key, std::uint8_t modifiers, std::size_t stroke) {
    return PlannedKey{true, 0, key, modifiers, stroke};
  };
  const std::vector<PlannedKey> expected = {
      character(U'a', 0),
      named(NamedKey::Enter, kNoModifier, 1),  // CR LF, once
      named(NamedKey::Enter, kNoModifier, 3),
      named(NamedKey::Tab, kCtrlBit, 4),
      named(NamedKey::Backspace, kNoModifier, 5),
      character(U'あ', 6),
      character(U'\U0001F600', 7),
      named(NamedKey::Tab, kShiftBit, 8),
  };
  EXPECT_EQ(plan.keys, expected);
}

TEST(SendPlan, ACharacterOnNoKeyIsRefusedWithTheStroke) {
  for (char32_t c : {U'\x01', U'\x1b', U'\x7f', U'\x85', static_cast<char32_t>(0xD800), static_cast<char32_t>(0x110000)}) {
    const SendPlan plan = PlanSend({KeyStroke::Char(U'a'), KeyStroke::Char(c)});
    EXPECT_TRUE(plan.keys.empty()) << static_cast<std::uint32_t>(c);
    EXPECT_FALSE(plan.error.empty()) << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace brellix
