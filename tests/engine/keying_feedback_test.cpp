/*
 * Drives a real KeyingLoop with scripted samples and a faked clock, and checks what the
 * ChosenFeedback attached to it tells a recording tone player, the typed line and the passing
 * messages. FeedbackRig holds one run: a test plays rows of passes or places a finished code in
 * the window, and the loop passes what happened to the feedback. The player's calls are compared
 * in slices, so a call is charged to the pass that made it. The clock and the sample have to be
 * set before a pass, and the run started before the first one.
 */
#include "engine/keying_feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/keying_loop.h"
#include "fake_keying_window.h"
#include "morse_text.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"
#include "platform/fake/recording_tone_player.h"

namespace brellix {
namespace {

using test::Code;

// Which sources are down in a pass; kOther: another key went down since the last pass.
enum Keys : unsigned { kUp = 0, kCtrl = 1, kShift = 2, kOther = 8 };

// A started run has its time mark at 0, so an idle pass at T is already 5000 ms past it, well over
// the 200 ms gap, and finishes any code waiting in the window.
constexpr std::uint32_t T = 5000;

// One pass: the clock reading, the sources down, and the player's calls it made.
struct FeedbackRow {
  std::uint32_t at;
  unsigned keys;
  // A row that leaves this out still checks something: its pass must not call the player at all.
  std::vector<std::string> calls = {};
};

// A keying run with the chosen feedback over a recording player; Shift keys
// characters, Ctrl control codes, 100 ms ton/too limit, 200 ms gap.
struct FeedbackRig : test::FakedKeyingFacilities {
  // An empty openFailure lets the player open; any other reason makes open fail with that text.
  explicit FeedbackRig(ExtraSettings extras, Reason openFailure = {}) : player(std::move(openFailure)) {
    data.settings = Settings{kRoleNone, kRoleExtended, kRoleInput, 100, 200, 10};
    data.extras = std::move(extras);
    // The second reading in a pass comes 1 ms after the first. A release seen at T + 60 thus sets
    // the mark to T + 61, and T + 262 is the first reading with more than 200 ms of silence.
    clock.SetReadStep(1);
  }

  // The calls the player got since the last look.
  std::vector<std::string> NewCalls() {
    const std::vector<std::string>& all = player.calls();
    // The player's list only grows, so the index of the first call not yet looked at is enough to
    // cut out the new ones.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return fresh;
  }

  void Pass(std::uint32_t at, unsigned keys) {
    clock.Set(at);
    sampler.Script(KeySample{(keys & kCtrl) != 0, (keys & kShift) != 0, false, (keys & kOther) != 0});
    loop.Pass();
  }

  // Starts a run, plays the rows and checks the calls of each; the run's stop closes the player.
  void Play(const std::vector<FeedbackRow>& rows, const std::vector<std::string>& atStart = {"open"}) {
    loop.Start();
    EXPECT_EQ(NewCalls(), atStart);
    for (const FeedbackRow& row : rows) {
      SCOPED_TRACE("pass at " + std::to_string(row.at));
      Pass(row.at, row.keys);
      EXPECT_EQ(NewCalls(), row.calls);
    }
  }

  // A whole run of one pass, as Menu_Start runs it.
  void RunOnePass() {
    // The pump clears running within the first pass, so Run goes on to its stop. The hook is taken
    // off afterwards, or it would also end the run in later passes.
    pump.onPump = [this](int) { window.running = false; };
    loop.Run();
    pump.onPump = nullptr;
  }

  // Finishes the code as if keyed: the gap is long over at the next idle pass.
  void FinishCode(const char* code, std::uint32_t at) {
    // Signs keyed on the Input source collect in window.code, so writing there stands in for the
    // presses. The time given must be more than 200 ms after the last mark, or the code stays
    // pending.
    window.code = Code(code);
    Pass(at, kUp);
  }

  // The order of these members matters: feedback is built from data.extras and player, and loop
  // from data, window and feedback, so each must be declared after what it uses.
  modMorse data;
  test::FakeKeyingWindow window;
  RecordingTonePlayer player;
  std::vector<std::string> lines;  // the typed line each time it changed
  ChosenFeedback feedback{data.extras, &player, messages, [this](const std::string& line) { lines.push_back(line); }};
  KeyingLoop loop{data, window, Io(), &feedback};
  std::size_t seen = 0;
};

constexpr ExtraSettings kSidetoneOn{.Sidetone = true, .SidetonePitch = 750, .SidetoneVolume = 30};

TEST(KeyingFeedback, SidetoneSoundsFromTheFirstPassOfAPressToItsSign) {
  struct Case {
    const char* name;
    std::vector<FeedbackRow> rows;
  };
  // The first case runs on to T + 262, where the code is finished: no call is expected there,
  // because the letter sound is not switched on. In the takeover case the sign changes source at T
  // + 40, yet the tone is neither stopped nor started again.
  const std::vector<Case> cases = {
      {"a ton on the Input source",
       {{T, kShift, {"on 750 30"}}, {T + 30, kShift}, {T + 60, kUp, {"off"}}, {T + 262, kUp}}},
      {"a too on the Extended source",
       {{T, kCtrl, {"on 750 30"}}, {T + 300, kCtrl}, {T + 301, kUp, {"off"}}}},
      {"two signs of one code",
       {{T, kShift, {"on 750 30"}}, {T + 60, kUp, {"off"}}, {T + 150, kShift, {"on 750 30"}}, {T + 330, kUp, {"off"}}}},
      {"an Input press taking over an Extended press sounds on",
       {{T, kCtrl, {"on 750 30"}}, {T + 40, kCtrl | kShift}, {T + 80, kShift}, {T + 120, kUp, {"off"}}}},
      // A chord is typing: silent from the pass that sees the other key.
      {"a chord", {{T, kShift, {"on 750 30"}}, {T + 50, kShift | kOther, {"off"}}, {T + 100, kShift}, {T + 150, kUp}}},
      {"a chord from its first pass", {{T, kShift | kOther}, {T + 50, kShift}, {T + 100, kUp}}},
      {"a chord seen in the pass of the release", {{T, kShift, {"on 750 30"}}, {T + 50, kOther, {"off"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackRig rig(kSidetoneOn);
    rig.Play(c.rows);
  }
}

TEST(KeyingFeedback, StoppingDuringAPressEndsTheToneAndClosesThePlayer) {
  FeedbackRig rig(kSidetoneOn);
  // Shift is still down when the run ends, so the "off" can only come from the stop, and it has to
  // precede "close".
  rig.sampler.Script(KeySample{false, true, false});
  rig.RunOnePass();
  EXPECT_EQ(rig.player.calls(), (std::vector<std::string>{"open", "on 750 30", "off", "close"}));
  EXPECT_FALSE(rig.player.open());
}

TEST(KeyingFeedback, EachFinishedCodeGivesTheCueOfWhatItDid) {
  struct Case {
    const char* name;
    const char* code;
    bool control;        // keyed on the Extended source
    bool sendingOff;     // sending switched off before
    const char* failure;  // the sender fails, when set
    const char* cue;
  };
  const std::vector<Case> cases = {
      {"a letter typed", "...", false, false, nullptr, "cue sent 50"},
      {"a letter translated with sending off", "...", false, true, nullptr, "cue not-sent 50"},
      {"a code of no meaning", "..--", false, false, nullptr, "cue nothing 50"},
      {"a code of no meaning with sending off", "..--", false, true, nullptr, "cue nothing 50"},
      {"a send that fails", "...", false, false, "no focused window", "cue nothing 50"},
      {"DO switches to wabun though it types nothing", "-..---", false, false, nullptr, "cue sent 50"},
      {"a control code", ".-", true, false, nullptr, "cue sent 50"},
      {"a control code of no meaning", "--", true, false, nullptr, "cue nothing 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackRig rig(ExtraSettings{.LetterSound = true});
    rig.Play({});
    // A lone ton as a control code switches sending off. It is finished in the pass at T, and
    // whatever that pass told the player is dropped so that only the cue of the case's own code is
    // compared.
    if (c.sendingOff) {
      rig.window.key = Code(".");
      rig.Pass(T, kUp);
      ASSERT_FALSE(rig.loop.InputEnabled());
      rig.NewCalls();
    }
    // Set only after the preparation, so the failure meets the code under test.
    if (c.failure) rig.sender.FailWith(c.failure);
    if (c.control) {
      // Control codes collect in window.key, which FinishCode does not fill.
      rig.window.key = Code(c.code);
      rig.Pass(T + 1000, kUp);
    } else {
      rig.FinishCode(c.code, T + 1000);
    }
    EXPECT_EQ(rig.NewCalls(), std::vector<std::string>{c.cue});
  }
}

TEST(KeyingFeedback, WithEveryFeedbackOffThePlayerIsNeverOpenedNorToldAnything) {
  // Pitch and volume are given to show that they switch nothing on by themselves.
  FeedbackRig rig(ExtraSettings{.SidetonePitch = 900, .SidetoneVolume = 100});
  // Covers a ton, a chord and a finished code. The pass at T + 600 comes 450 ms after the chord's
  // end, so the ton is typed there.
  rig.Play({{T, kShift, {}}, {T + 60, kUp}, {T + 100, kShift | kOther}, {T + 150, kUp}, {T + 600, kUp}}, {});
  rig.FinishCode("..--", T + 2000);
  rig.RunOnePass();
  EXPECT_TRUE(rig.player.calls().empty());
  EXPECT_EQ(rig.sender.sends().size(), 1u) << "the ton was typed";
  EXPECT_TRUE(rig.lines.empty());
  EXPECT_EQ(rig.feedback.Line(), "");
  EXPECT_TRUE(rig.messages.shown().empty());
}

TEST(KeyingFeedback, WithoutASoundServerKeyingGoesOnSilentlyWithOneNote) {
  FeedbackRig rig(ExtraSettings{.Sidetone = true, .LetterSound = true}, Reason("接続できません"));
  // The failed open is still recorded as a call at the start. After it the press gets no "on" and
  // the code finished at T + 300 gets no cue, though both sounds are chosen.
  rig.Play({{T, kShift}, {T + 60, kUp}, {T + 300, kUp}});
  ASSERT_EQ(rig.messages.shown().size(), 1u);
  EXPECT_EQ(rig.messages.shown()[0].title, "音");
  EXPECT_EQ(rig.messages.shown()[0].text, "音を出せません。音なしで入力を続けます。\r\n接続できません");
  EXPECT_TRUE(rig.boxes.messages().empty()) << "no box waits for OK";
  EXPECT_EQ(rig.sender.sends().size(), 1u) << "the ton was typed";
  // Two more starts each try to open again. No "close" follows, as the player never opened.
  rig.RunOnePass();
  rig.RunOnePass();
  EXPECT_EQ(rig.player.calls(), (std::vector<std::string>{"open", "open", "open"})) << "tried at every start";
  EXPECT_EQ(rig.messages.shown().size(), 1u) << "told once a program run";
}

TEST(KeyingFeedback, TheTypedLineShowsWhatEachSendTypedInOrder) {
  FeedbackRig rig(ExtraSettings{.TypedLine = true});
  // Codes and texts are paired by position: "..--.-" types あいう and ".-.-" gives {ENTER}.
  rig.data.customCodes = CustomCodeTable{{Code("..--.-"), Code(".-.-")}, {"あいう", "{ENTER}"}};
  rig.Play({}, {});
  std::uint32_t at = T;
  // Steps of 1000 ms keep each code beyond the gap, so every pass finishes exactly one.
  for (const char* code : {"...", "---", "...", "..--.-", ".-.-", "..--"}) rig.FinishCode(code, at += 1000);
  EXPECT_EQ(rig.feedback.Line(), "sosあいう{ENTER}");
  // One entry per send, not per character: あいう arrives as a single change.
  EXPECT_EQ(rig.lines, (std::vector<std::string>{"s", "so", "sos", "sosあいう", "sosあいう{ENTER}"}))
      << "a code of no meaning changes nothing";
  // The feedback looks at the settings when asked, so a change during the run takes effect without
  // a new start.
  rig.data.extras.TypedLine = false;
  EXPECT_EQ(rig.feedback.Line(), "") << "nothing shows once it is off";
}

}  // namespace
}  // namespace brellix
