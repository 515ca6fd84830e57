// The keying modes on the fake clock: two switches, the paddle in iambic A and
// B, and the end switch, played as timelines of key changes through the real
// keying loop, whose pauses move the clock. The ton switch is the left Ctrl,
// the too switch the right Ctrl, the end switch (where used) the right Shift;
// the left Shift keeps its role of the options dialog.
#include "engine/keying_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interval_test.h"
#include "engine/keying_loop.h"
#include "fake_interval_test_window.h"
#include "fake_keying_window.h"
#include "morse_text.h"

namespace brellix {
namespace {

using test::Code;

// The keys down; kOther: another key of the keyboard goes down at that change.
enum Keys : unsigned {
  kUp = 0,
  kTonSwitch = 1,      // left Ctrl
  kTooSwitch = 2,      // right Ctrl
  kShift = 4,    // left Shift
  kEndSwitch = 8,      // right Shift
  kButton = 16,  // the left button
  kOther = 32,
};

constexpr std::uint32_t T = 10000;
constexpr std::int16_t kWait = 10;

// From `at` ms after T on, these keys are down.
struct Change {
  std::uint32_t at;
  unsigned keys;
};

struct SourceBit {
  unsigned bit;
  SampledSource source;
};
constexpr SourceBit kSources[] = {{kTonSwitch, SampledSource::LeftCtrl},
                                  {kTooSwitch, SampledSource::RightCtrl},
                                  {kShift, SampledSource::LeftShift},
                                  {kEndSwitch, SampledSource::RightShift},
                                  {kButton, SampledSource::LeftButton}};

KeySample SampleOf(unsigned keys) {
  KeySample sample;
  for (const SourceBit& s : kSources) sample.SetDown(s.source, (keys & s.bit) != 0);
  return sample;
}

// Plays the changes as the sources' state at the clock's reading; timed, it
// tells each edge since the previous sample with its age, as a sampler that
// reads the input events does.
class TimelineSampler final : public KeyStateSampler {
 public:
  TimelineSampler(FakeClock& clock, std::vector<Change> changes, bool timed)
      : clock_(clock), changes_(std::move(changes)), timed_(timed) {}

  KeySample Sample() override {
    const std::uint32_t now = clock_.Now() - T;
    KeySample sample = SampleOf(KeysAt(now));
    if (timed_) sample.edges.SetTimed();
    unsigned before = KeysAt(last_);
    for (const Change& change : changes_) {
      if (change.at <= last_ || change.at > now) continue;
      if ((change.keys & kOther) != 0) sample.otherKey = true;
      for (const SourceBit& s : kSources) {
        if (((before ^ change.keys) & s.bit) != 0 && timed_) {
          sample.edges.Add({s.source, (change.keys & s.bit) != 0, now - change.at});
        }
      }
      before = change.keys;
    }
    last_ = now;
    return sample;
  }

 private:
  unsigned KeysAt(std::uint32_t at) const {
    unsigned keys = kUp;
    for (const Change& change : changes_) {
      if (change.at <= at) keys = change.keys & ~static_cast<unsigned>(kOther);
    }
    return keys;
  }

  FakeClock& clock_;
  std::vector<Change> changes_;
  bool timed_;
  std::uint32_t last_ = 0;
};

// The sidetone's timeline: the feedback's presses as "start-end" ms after T;
// like the tone player, an end told again is no new end.
class ToneLog final : public KeyingFeedback {
 public:
  explicit ToneLog(FakeClock& clock) : clock_(clock) {}
  void PressBegins() override {
    EXPECT_FALSE(sounding_) << "a press begins while the tone sounds";
    sounding_ = true;
    log_ += (log_.empty() ? "" : " ") + std::to_string(clock_.Now() - T) + "-";
  }
  void PressEnds() override {
    if (!sounding_) return;
    sounding_ = false;
    log_ += std::to_string(clock_.Now() - T);
  }
  const std::string& log() const { return log_; }

 private:
  FakeClock& clock_;
  std::string log_;
  bool sounding_ = false;
};

// A run of the loop with the mode chosen, Shift keying by length as set:
// left Shift Input, Ctrl Extended (but both Ctrl keys are switches here
// outside the length mode), TooLength 100, CharGap 200, Wait 10.
struct ModeRun : test::FakedKeyingFacilities {
  ModeRun(KeyingStyle style, KeySwitch end = KeySwitch::RightShift) {
    data.settings = Settings{kRoleNone, kRoleExtended, kRoleInput, 100, 200, kWait};
    data.extras.Style = style;
    data.extras.EndSwitch = end;
    data.extras.PaddleSpeed = 20;  // a unit of 60 ms
  }

  // Plays the changes until `until` ms after T; the loop's pauses move the clock.
  void Play(const std::vector<Change>& changes, std::uint32_t until, bool timed = true) {
    TimelineSampler timeline(clock, changes, timed);
    KeyingFacilities io{timeline, clock, clock, pump, sender, boxes, messages};
    KeyingLoop loop(data, window, io, &tones);
    clock.Set(T);
    loop.Start();
    while (clock.Now() - T < until) loop.Pass();
    for (const std::uint32_t pause : clock.sleeps()) ASSERT_LE(pause, static_cast<std::uint32_t>(kWait));
  }

  modMorse data;
  test::FakeKeyingWindow window;
  ToneLog tones{clock};
};

struct TimelineCase {
  const char* name;
  std::vector<Change> changes;
  std::uint32_t until;
  const char* typed;
  const char* tones = nullptr;  // the sidetone's timeline; null: not checked
  const char* code = "";        // lblCode at the end, "." for the ton
};

void PlayCases(KeyingStyle style, const std::vector<TimelineCase>& cases, bool timed = true) {
  for (const TimelineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModeRun run(style);
    run.Play(c.changes, c.until, timed);
    EXPECT_EQ(run.sender.Typed(), c.typed);
    if (c.tones) {
      EXPECT_EQ(run.tones.log(), c.tones);
    }
    EXPECT_EQ(run.window.code, Code(c.code));
  }
}

TEST(SwitchesTest, EachSwitchReadsItsOwnSourceOfTheSample) {
  KeySample sample;
  sample.SetDown(SampledSource::RightCtrl, true);
  sample.leftButton = true;
  struct Case {
    KeySwitch key;
    bool down;
  };
  for (const Case c : {Case{KeySwitch::Unused, false}, Case{KeySwitch::Click, true}, Case{KeySwitch::Ctrl, true},
                       Case{KeySwitch::Shift, false}, Case{KeySwitch::LeftCtrl, false},
                       Case{KeySwitch::RightCtrl, true}, Case{KeySwitch::LeftShift, false},
                       Case{KeySwitch::RightShift, false}}) {
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(SwitchDown(sample, c.key), c.down);
  }
}

// A side a switch takes keys for the switch alone; the rest of the key keeps its role.
TEST(SwitchesTest, ASideTakenByASwitchIsNoLongerTheRolesSource) {
  struct Case {
    const char* name;
    KeyingStyle style;
    KeySwitch end;
    SampledSource down;
    bool ctrlFree;
  };
  const std::vector<Case> cases = {
      {"by length, no end switch", KeyingStyle::ByLength, KeySwitch::Unused, SampledSource::RightCtrl, true},
      {"by length, the right Ctrl ends", KeyingStyle::ByLength, KeySwitch::RightCtrl, SampledSource::RightCtrl, false},
      {"by length, the left Ctrl stays", KeyingStyle::ByLength, KeySwitch::RightCtrl, SampledSource::LeftCtrl, true},
      {"a sampler without sides", KeyingStyle::ByLength, KeySwitch::RightCtrl, SampledSource::Ctrl, true},
      {"the whole Ctrl ends", KeyingStyle::ByLength, KeySwitch::Ctrl, SampledSource::Ctrl, false},
      {"two switches take both sides", KeyingStyle::TwoSwitches, KeySwitch::Unused, SampledSource::LeftCtrl, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyleSettings mode;
    mode.style = c.style;
    mode.end = c.end;
    KeySample sample;
    sample.SetDown(c.down, true);
    EXPECT_EQ(FreeSourceDown(sample, KeySource::Ctrl, mode), c.ctrlFree);
    EXPECT_FALSE(FreeSourceDown(sample, KeySource::Shift, mode));
  }
}

TEST(SwitchesTest, AKeyPlaysOnePartTheEndSwitchFirst) {
  StyleSettings mode{KeyingStyle::TwoSwitches, KeySwitch::Ctrl, KeySwitch::RightCtrl, KeySwitch::LeftCtrl, 99};
  EXPECT_EQ(Normalised(mode),
            (StyleSettings{KeyingStyle::TwoSwitches, KeySwitch::Unused, KeySwitch::RightCtrl, KeySwitch::LeftCtrl,
                           kMaxPaddleSpeed}));
}

// Two switches: the switch gives the sign, whatever the press's length, at the
// press; the silence of CharGap after the last release or the end switch ends the code.
TEST(TwoSwitchesTest, EveryLengthOfPressGivesTheSwitchsSign) {
  for (const std::uint32_t held : {5u, 9u, 60u, 100u, 101u, 600u, 2000u}) {
    for (const auto& [keys, typed] : {std::pair{kTonSwitch, "e"}, std::pair{kTooSwitch, "t"}}) {
      SCOPED_TRACE(std::to_string(held) + " ms, " + typed);
      ModeRun run(KeyingStyle::TwoSwitches);
      // Pressed between two passes, so that even 5 ms is shorter than a pass.
      run.Play({{3, keys}, {3 + held, kUp}}, 3 + held + 300);
      EXPECT_EQ(run.sender.Typed(), typed);
      // The feedback hears of it in the passes that tell the press and the release.
      const auto pass = [](std::uint32_t at) { return std::to_string((at + 9) / 10 * 10); };
      EXPECT_EQ(run.tones.log(), pass(3) + "-" + pass(3 + held)) << "the sidetone sounds while it is held";
    }
  }
}

TEST(TwoSwitchesTest, TheGapAndTheEndSwitchEndTheCode) {
  PlayCases(KeyingStyle::TwoSwitches, {
      {"the sign is there while the press is held", {{0, kTonSwitch}, {50, kUp}, {150, kTooSwitch}}, 1000, "", nullptr, ".-"},
      {"the pass 200 ms after the release is within the gap", {{0, kTonSwitch}, {50, kUp}, {150, kTooSwitch}, {2150, kUp}}, 2351, "",
       nullptr, ".-"},
      {"the pass 210 ms after it ends it", {{0, kTonSwitch}, {50, kUp}, {150, kTooSwitch}, {2150, kUp}}, 2361, "a"},
      {"the silence between presses is measured from the release", {{0, kTonSwitch}, {1000, kUp}, {1150, kTonSwitch}, {1160, kUp}},
       1400, "i"},
      {"the end switch ends it at its press", {{0, kTonSwitch}, {50, kUp}, {60, kTooSwitch}, {70, kUp}, {90, kEndSwitch}}, 100, "a"},
      {"a second press of the end switch types a space",
       {{0, kTonSwitch}, {50, kUp}, {90, kEndSwitch}, {100, kUp}, {120, kEndSwitch}, {130, kUp}}, 140, "e "},
      {"overlapping presses give both signs", {{0, kTonSwitch}, {20, kTonSwitch | kTooSwitch}, {40, kTooSwitch}, {60, kUp}}, 300, "a",
       "0-60"},
      {"the left Shift keys nothing by length", {{0, kShift}, {50, kUp}}, 400, ""},
  });
}

// With adaptive timing, two switches' gap follows the user: a slow user who
// pauses 300 ms inside a letter and 900 between letters, with the gap set to
// 200, gets single signs at first and whole letters once it has learned.
TEST(TwoSwitchesTest, WithAdaptiveTimingTheGapFollowsTheUser) {
  std::vector<Change> changes;
  std::uint32_t at = 0;
  const std::string paris = ".--. .- .-. .. ... ";
  for (int round = 0; round < 4; ++round) {
    for (std::size_t i = 0; i < paris.size(); ++i) {
      if (paris[i] == ' ') continue;
      changes.push_back({at, paris[i] == '.' ? kTonSwitch : kTooSwitch});
      changes.push_back({at + 80, kUp});
      at += 80 + (paris[i + 1] == ' ' ? 900 : 300);
    }
  }
  for (const bool adaptive : {false, true}) {
    SCOPED_TRACE(adaptive);
    ModeRun run(KeyingStyle::TwoSwitches);
    run.data.extras.AdaptiveTiming = adaptive;
    run.Play(changes, at + 1000);
    const std::string typed = run.sender.Typed();
    if (adaptive) {
      EXPECT_EQ(typed.substr(typed.size() - 10), "parisparis") << typed;
    } else {
      // Each sign is a letter of its own: "e" or "t".
      std::string signs;
      for (int round = 0; round < 4; ++round) {
        for (const char sign : paris) {
          if (sign != ' ') signs += sign == '.' ? 'e' : 't';
        }
      }
      EXPECT_EQ(typed, signs);
    }
  }
}

// The paddle at 20 WPM: a unit of 60 ms; a ton is 60 ms of tone, a too 180,
// each followed by 60 of space; the letter ends 180 ms after the last tone.
TEST(PaddleTest, IambicTimelines) {
  struct Case {
    const char* name;
    std::vector<Change> changes;
    const char* typedA;
    const char* typedB;
    const char* tones;  // in A; B adds its element where it differs
  };
  const std::vector<Case> cases = {
      {"the ton side held repeats tons", {{0, kTonSwitch}, {250, kUp}}, "s", "s", "0-60 120-180 240-300"},
      {"the too side held repeats toos", {{0, kTooSwitch}, {250, kUp}}, "m", "m", "0-180 240-420"},
      // The too side goes down during the first ton; both let go during the too.
      {"a squeeze from the ton side", {{0, kTonSwitch}, {10, kTonSwitch | kTooSwitch}, {130, kUp}}, "a", "r", "0-60 120-300"},
      {"a squeeze from the too side", {{0, kTooSwitch}, {10, kTonSwitch | kTooSwitch}, {250, kUp}}, "n", "k", "0-180 240-300"},
      {"a squeeze held alternates", {{0, kTooSwitch}, {10, kTonSwitch | kTooSwitch}, {370, kUp}}, "k", "c", "0-180 240-300 360-540"},
      {"the ton side tapped during a too is sent next", {{0, kTooSwitch}, {20, kUp}, {100, kTonSwitch}, {110, kUp}}, "n", "n",
       "0-180 240-300"},
      {"the same side tapped during its space is sent again", {{0, kTonSwitch}, {20, kUp}, {80, kTonSwitch}, {90, kUp}}, "i",
       "i", "0-60 120-180"},
      {"a press two units after the space is in the letter", {{0, kTonSwitch}, {30, kUp}, {230, kTonSwitch}, {260, kUp}}, "i",
       "i", "0-60 230-290"},
      {"three units after the tone the letter has ended", {{0, kTonSwitch}, {30, kUp}, {240, kTonSwitch}, {270, kUp}}, "ee",
       "ee", "0-60 240-300"},
      // Seen by its edges between two passes; the element is timed from the press: its tone ends at 63.
      {"a tap shorter than a pass sends its element", {{3, kTonSwitch}, {6, kUp}}, "e", "e", "10-63"},
      {"the end switch ends the letter at once", {{0, kTooSwitch}, {20, kUp}, {200, kEndSwitch}, {210, kUp}}, "t", "t", "0-180"},
  };
  for (const Case& c : cases) {
    for (const KeyingStyle style : {KeyingStyle::IambicA, KeyingStyle::IambicB}) {
      const bool b = style == KeyingStyle::IambicB;
      SCOPED_TRACE(std::string(c.name) + (b ? ", B" : ", A"));
      ModeRun run(style);
      run.Play(c.changes, 1500);
      EXPECT_EQ(run.sender.Typed(), b ? c.typedB : c.typedA);
      if (b && std::string(c.typedA) != c.typedB) {
        EXPECT_TRUE(run.tones.log().starts_with(std::string(c.tones) + " ")) << run.tones.log();
      } else {
        EXPECT_EQ(run.tones.log(), c.tones);
      }
    }
  }
}

// The elements keep their lengths on a sampler that polls: the loop wakes at
// each boundary instead of sleeping the whole Wait past it.
TEST(PaddleTest, ElementsKeepTheirLengthsOnAPollingSampler) {
  for (const std::uint16_t wpm : {20, 35, 50}) {
    SCOPED_TRACE(wpm);
    ModeRun run(KeyingStyle::IambicB);
    run.data.extras.PaddleSpeed = wpm;
    run.Play({{0, kTonSwitch}, {1, kTonSwitch | kTooSwitch}, {1000, kUp}}, 1500, false);
    std::string expected;
    std::uint32_t units = 0;
    for (std::uint32_t element = 0; PaddleMs(wpm, units) < 1000; ++element) {
      const std::uint32_t length = element % 2 == 0 ? 1 : 3;
      expected += (expected.empty() ? "" : " ") + std::to_string(PaddleMs(wpm, units)) + "-" +
                  std::to_string(PaddleMs(wpm, units + length));
      units += length + 1;
    }
    // Iambic B adds one element after the squeeze is let go.
    EXPECT_TRUE(run.tones.log().starts_with(expected)) << run.tones.log();
  }
}

// The end switch in the length mode: the left Shift keys by length, the right
// Shift ends the code; the Ctrl keys keep the Extended role.
TEST(EndSwitchTest, InTheLengthMode) {
  PlayCases(KeyingStyle::ByLength, {
      {"a press ends the code at once", {{0, kShift}, {60, kUp}, {100, kEndSwitch}, {110, kUp}}, 120, "e"},
      {"a second press types a space", {{0, kShift}, {60, kUp}, {100, kEndSwitch}, {110, kUp}, {150, kEndSwitch}, {160, kUp}}, 170,
       "e "},
      {"each further press another", {{0, kEndSwitch}, {10, kUp}, {20, kEndSwitch}, {30, kUp}, {40, kEndSwitch}, {50, kUp}}, 60, "  "},
      {"the first press after the gap ended the code does nothing",
       {{0, kShift}, {60, kUp}, {400, kEndSwitch}, {410, kUp}}, 500, "e"},
      {"pressed while the key is held: the code ends with that press's sign",
       {{0, kShift}, {100, kShift | kEndSwitch}, {150, kShift}, {160, kUp}}, 170, "t"},
      {"a sign between two presses types no space",
       {{0, kEndSwitch}, {10, kUp}, {50, kShift}, {100, kUp}, {120, kEndSwitch}, {130, kUp}}, 140, "e"},
  });
}

TEST(EndSwitchTest, EndsAPendingControlCodeAndIsMasked) {
  ModeRun run(KeyingStyle::ByLength);
  run.Play({{0, kTonSwitch}, {40, kUp}, {100, kEndSwitch}, {110, kUp}}, 120);
  EXPECT_EQ(run.window.icons, (std::vector<bool>{true, false})) << "the control code switched sending off";
  EXPECT_EQ(run.sender.maskedAfterSends(), (std::vector<std::size_t>{0, 0}))
      << "the Ctrl press of the role and the Shift press of the end switch";
}

// A switch held while another key is typed is typing: no sign, the code as it was.
TEST(SwitchChordTest, TypingWithASwitchHeldKeysNothing) {
  struct Case {
    const char* name;
    KeyingStyle style;
    std::vector<Change> changes;
    std::uint32_t until;
    const char* code;
    const char* tones;
  };
  const std::vector<Case> cases = {
      {"two switches, Ctrl+S during the code", KeyingStyle::TwoSwitches,
       {{0, kTonSwitch}, {30, kUp}, {100, kTooSwitch}, {120, kTooSwitch | kOther}, {150, kUp}}, 700, ".", "0-30 100-120"},
      {"two switches, Shift held with the ton switch", KeyingStyle::TwoSwitches,
       {{0, kTooSwitch}, {30, kUp}, {60, kTonSwitch}, {80, kTonSwitch | kShift}, {100, kUp}}, 700, "-", "0-30 60-80"},
      // The letter would end 180 ms after the last element of the chord.
      {"a paddle side held for Ctrl+C", KeyingStyle::IambicB,
       {{0, kTooSwitch}, {20, kUp}, {300, kTonSwitch}, {320, kTonSwitch | kOther}, {500, kUp}}, 600, "-", "0-180 300-320"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModeRun run(c.style, KeySwitch::Unused);
    run.data.settings.CharGap = 1000;  // the code is still pending at the end
    run.Play(c.changes, c.until);
    EXPECT_EQ(run.window.code, Code(c.code));
    EXPECT_EQ(run.sender.Typed(), "");
    EXPECT_EQ(run.tones.log(), c.tones) << "the tone stops in the pass that sees the other key";
  }
}

// Beside the switches, a source set to the Extended role keys control codes by length.
TEST(SwitchChordTest, TheExtendedRoleKeysByLengthBesideTheSwitches) {
  for (const KeyingStyle style : {KeyingStyle::TwoSwitches, KeyingStyle::IambicA}) {
    SCOPED_TRACE(static_cast<int>(style));
    ModeRun run(style, KeySwitch::Unused);
    run.data.settings.ShiftRole = kRoleExtended;
    run.Play({{0, kShift}, {40, kUp}, {100, kShift}, {250, kUp}}, 300);
    EXPECT_EQ(run.window.key, Code(".-"));
    EXPECT_EQ(run.window.code, "");
    run.window.key.clear();
    run.Play({{0, kShift}, {40, kUp}, {300, kTonSwitch}, {310, kUp}}, 700);
    EXPECT_EQ(run.window.icons.back(), false) << "the control code switched sending off";
    EXPECT_EQ(run.window.key, "");
    EXPECT_EQ(run.sender.Typed(), "") << "the ton keyed after it was translated, not typed";
  }
}

// The interval test shows what the loop would key in every mode.
TEST(IntervalTestModesTest, ShowsTheSignsTheLoopWouldKey) {
  struct Case {
    const char* name;
    KeyingStyle style;
    std::vector<Change> changes;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"by length: any source", KeyingStyle::ByLength, {{0, kTonSwitch}, {50, kUp}, {100, kShift}, {250, kUp}}, " .-"},
      {"by length: the end switch brings a blank", KeyingStyle::ByLength,
       {{0, kShift}, {50, kUp}, {100, kEndSwitch}, {110, kUp}, {150, kShift}, {200, kUp}}, " . ."},
      {"two switches", KeyingStyle::TwoSwitches,
       {{0, kTooSwitch}, {5, kUp}, {100, kTonSwitch}, {1100, kUp}, {1400, kTonSwitch}, {1405, kUp}}, " -. ."},
      {"two switches beside Shift by length", KeyingStyle::TwoSwitches,
       {{0, kTonSwitch}, {50, kUp}, {100, kShift}, {250, kUp}}, " .-"},
      {"a paddle: each element, a blank where the letter ends", KeyingStyle::IambicA,
       {{0, kTonSwitch}, {10, kTonSwitch | kTooSwitch}, {130, kUp}, {600, kTooSwitch}, {610, kUp}}, " .- -"},
      {"iambic B's element after the squeeze", KeyingStyle::IambicB,
       {{0, kTonSwitch}, {10, kTonSwitch | kTooSwitch}, {130, kUp}, {800, kTooSwitch}, {810, kUp}}, " .-. -"},
      {"a paddle and the end switch", KeyingStyle::IambicB,
       {{0, kTonSwitch}, {10, kUp}, {70, kEndSwitch}, {80, kUp}, {130, kTonSwitch}, {140, kUp}}, " . ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeIntervalTestWindow window;
    window.style.style = c.style;
    window.style.end = KeySwitch::RightShift;
    FakeClock clock;
    TimelineSampler timeline(clock, c.changes, true);
    RecordingEventPump pump;
    IntervalTest test(window, {timeline, clock, clock, pump});
    clock.Set(T);
    test.Start();
    while (clock.Now() - T < 1500) test.Pass();
    EXPECT_EQ(window.text, Code(c.shown));
    for (const std::uint32_t pause : clock.sleeps()) EXPECT_LE(pause, kIntervalTestPauseMs);
  }
}

}  // namespace
}  // namespace brellix
