// The policy of a send, against a typer that records what it is asked and a
// user scripted on the test's clock: each row is a timeline of the user's hand
// on a modifier (and of the program's end, and of a typer fault) against a
// send, and what reaches the typer. The driver is the same on every desktop.
#include "platform/send_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"

namespace brellix {
namespace {

// How long each key takes the typer, on the test's clock.
constexpr std::uint32_t kKeyTime = 10;

// Held from `from` to `to` (ms on the test's clock, `to` excluded).
struct HeldSpan {
  std::uint32_t from;
  std::uint32_t to;
};

// A typer that records every call, each key taking kKeyTime, and a user whose
// modifier is down during the spans.
class RecordingTyper final : public KeyTyper {
 public:
  RecordingTyper(FakeClock& clock, std::vector<HeldSpan> held, std::optional<std::size_t> failAt)
      : clock_(clock), held_(std::move(held)), failAt_(failAt) {}

  Reason Begin(const std::vector<PlannedKey>& keys, const std::vector<KeyStroke>& strokes) override {
    keys_ = keys;
    strokes_ = strokes;
    Log("begin");
    return {};
  }
  Reason Ready(std::size_t) override { return {}; }
  bool UserModifierHeld() override {
    for (const HeldSpan& span : held_) {
      if (clock_.Now() >= span.from && clock_.Now() < span.to) return true;
    }
    return false;
  }
  Reason Modifier(ModifierBits modifier, bool down) override {
    Log(std::string(down ? "+" : "-") + (modifier == kAltBit ? "Alt" : modifier == kCtrlBit ? "Ctrl" : "Shift"));
    return {};
  }
  Reason Key(std::size_t index, std::uint8_t) override {
    if (failAt_ && index == *failAt_) {
      Log("refused");
      return "refused";
    }
    Log(DescribeStroke(KeyStroke::Char(strokes_[keys_[index].stroke].character)) + "@" +
        std::to_string(clock_.Now()));
    clock_.Set(clock_.Now() + kKeyTime);
    ++typed_;
    return {};
  }
  void KeyDone() override {}
  Reason End() override {
    Log("end");
    return {};
  }

  std::string Log() const { return log_; }
  std::size_t Typed() const { return typed_; }

 private:
  void Log(const std::string& entry) { log_ += log_.empty() ? entry : " " + entry; }

  FakeClock& clock_;
  std::vector<HeldSpan> held_;
  std::optional<std::size_t> failAt_;
  std::vector<PlannedKey> keys_;
  std::vector<KeyStroke> strokes_;
  std::string log_;
  std::size_t typed_ = 0;
};

std::vector<KeyStroke> Strokes(std::u32string_view text, std::uint8_t modifiers = kNoModifier) {
  std::vector<KeyStroke> strokes;
  for (char32_t c : text) strokes.push_back(KeyStroke::Char(c, modifiers));
  return strokes;
}

struct Timeline {
  const char* name;
  std::vector<HeldSpan> held;        // the user's modifier
  std::optional<std::size_t> endAt;  // the program's end requested once this many keys are typed
  std::optional<std::uint32_t> endAtTime;  // or from this time on
  std::optional<std::size_t> failAt;  // the typer refuses this key (from 0)
  const char* log;                   // what reaches the typer
  const char* reason;                // empty: the send succeeds
};

const Timeline kTimelines[] = {
    {"nothing held", {}, {}, {}, {}, "begin a@0 b@10 c@20 d@30 e@40 f@50 end", ""},
    {"held across the send", {{0, 100000}}, {}, {}, {}, "begin end", "HELD a"},
    {"let go during the wait", {{0, 700}}, {}, {}, {}, "begin a@700 b@710 c@720 d@730 e@740 f@750 end", ""},
    {"pressed during the send and let go", {{25, 400}}, {}, {}, {}, "begin a@0 b@10 c@20 d@400 e@410 f@420 end", ""},
    {"pressed during the send, held past the limit", {{25, 100000}}, {}, {}, {}, "begin a@0 b@10 c@20 end", "HELD d"},
    {"let go just within the limit", {{0, 1499}}, {}, {}, {}, "begin a@1500 b@1510 c@1520 d@1530 e@1540 f@1550 end", ""},
    {"end requested at the third key", {}, 2, {}, {}, "begin a@0 b@10 end", ""},
    {"end requested while the key waits for the user", {{25, 100000}}, {}, 100, {}, "begin a@0 b@10 c@20 end", ""},
    {"typer failing at the fifth key", {}, {}, {}, 4, "begin a@0 b@10 c@20 d@30 refused end", "refused"},
};

class SendDriverTimeline : public ::testing::TestWithParam<Timeline> {};

TEST_P(SendDriverTimeline, ReachesTheTyper) {
  const Timeline& t = GetParam();
  FakeClock clock;
  RecordingTyper typer(clock, t.held, t.failAt);
  SendDriver driver(clock, clock, kHeldModifierWait, [&] {
    return (t.endAt && typer.Typed() >= *t.endAt) || (t.endAtTime && clock.Now() >= *t.endAtTime);
  });
  const SendResult result = driver.Send(typer, Strokes(U"abcdef"));
  EXPECT_EQ(typer.Log(), t.log);
  std::string reason = t.reason;
  if (reason.rfind("HELD ", 0) == 0) reason = JapaneseText(HeldModifierReason(KeyStroke::Char(reason.back())));
  EXPECT_EQ(result.ok, reason.empty());
  EXPECT_EQ(JapaneseText(result.reason), reason);
  // The wait polls in its own small steps, never longer than the limit in all.
  for (std::uint32_t pause : clock.sleeps()) EXPECT_EQ(pause, kHeldModifierPollStep.count());
}

INSTANTIATE_TEST_SUITE_P(Timelines, SendDriverTimeline, ::testing::ValuesIn(kTimelines),
                         [](const ::testing::TestParamInfo<Timeline>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(SendDriver, TheStrokesModifiersGoDownInOrderAroundItsKeyAndUpAfterAFaultToo) {
  FakeClock clock;
  RecordingTyper typer(clock, {}, 1);
  SendDriver driver(clock, clock, kHeldModifierWait, [] { return false; });
  const SendResult result = driver.Send(typer, Strokes(U"xy", kAltBit | kCtrlBit | kShiftBit));
  EXPECT_EQ(typer.Log(),
            "begin +Alt +Ctrl +Shift x@0 -Shift -Ctrl -Alt +Alt +Ctrl +Shift refused -Shift -Ctrl -Alt end");
  EXPECT_FALSE(result.ok);
}

TEST(SendDriver, AStrokeOnNoKeyFailsTheSendBeforeTheTyperIsAsked) {
  FakeClock clock;
  RecordingTyper typer(clock, {}, {});
  SendDriver driver(clock, clock, kHeldModifierWait, [] { return false; });
  const SendResult result = driver.Send(typer, {KeyStroke::Char(U'a'), KeyStroke::Char(U'\x01')});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(typer.Log(), "");
  // CR LF is one Enter; an empty send asks nothing.
  EXPECT_TRUE(driver.Send(typer, {}).ok);
  EXPECT_EQ(typer.Log(), "");
}

TEST(SendPlan, CrLfIsOneEnterAndCharactersGetTheirKeysyms) {
  const SendPlan plan = PlanSend({KeyStroke::Char(U'a'), KeyStroke::Char(U'\r'), KeyStroke::Char(U'\n'),
                                  KeyStroke::Char(U'\n'), KeyStroke::Char(U'ア'), KeyStroke::Char(U'ｱ'),
                                  KeyStroke::Char(U'あ'), KeyStroke::Named(NamedKey::Tab, kShiftBit)});
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  const std::vector<PlannedKey> expected = {
      {0x61, kNoModifier, 0},    {0xff0d, kNoModifier, 1},     {0xff0d, kNoModifier, 3},
      {0x4b1, kNoModifier, 4},   // the legacy kana keysym, which keymaps with kana carry
      {0x100ff71, kNoModifier, 5}, {0x1003042, kNoModifier, 6}, {0xff09, kShiftBit, 7},
  };
  EXPECT_EQ(plan.keys, expected);
}

}  // namespace
}  // namespace brellix
