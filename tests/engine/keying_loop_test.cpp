#include "engine/keying_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_keying_window.h"
#include "morse_text.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"

namespace brellix {
namespace {

using test::Code;
using test::FakeKeyingWindow;

// Which sources are down in a pass; kOther: another key went down since the last pass.
enum Keys : unsigned { kUp = 0, kCtrl = 1, kShift = 2, kButton = 4, kOther = 8 };

KeySample SampleOf(unsigned keys) {
  return KeySample{(keys & kCtrl) != 0, (keys & kShift) != 0, (keys & kButton) != 0, (keys & kOther) != 0};
}

// One pass of a timeline: the clock reading at its start, the sources down,
// and what lblCode, lblKey and the focused window hold after it. Codes are
// written with "." for the ton.
struct PassRow {
  std::uint32_t at;
  unsigned keys;
  const char* code = "";
  const char* key = "";
  const char* typed = "";
};

constexpr std::uint32_t T = 5000;

// The shared data, the window and every facility of one run, all faked.
struct LoopRig : test::FakedKeyingFacilities {
  // Plays the rows as passes of the run under way and checks each.
  void PlayOn(KeyingLoop& loop, const std::vector<PassRow>& rows) {
    for (const PassRow& row : rows) {
      SCOPED_TRACE("pass at " + std::to_string(row.at));
      clock.Set(row.at);
      sampler.Script(SampleOf(row.keys));
      loop.Pass();
      EXPECT_EQ(window.code, Code(row.code));
      EXPECT_EQ(window.key, Code(row.key));
      EXPECT_EQ(sender.Typed(), row.typed);
    }
  }

  modMorse data;
  FakeKeyingWindow window;
};

class KeyingLoopTest : public ::testing::Test, protected LoopRig {
 protected:
  KeyingLoopTest() {
    data.settings = Settings{kRoleNone, kRoleExtended, kRoleInput, 100, 200, 10};
    // A second reading in one pass comes 1 ms after the first.
    clock.SetReadStep(1);
  }

  // Starts a run, then plays the rows as passes and checks each.
  void Play(const std::vector<PassRow>& rows) {
    loop.Start();
    PlayOn(rows);
  }

  // Plays further passes of the run under way.
  void PlayOn(const std::vector<PassRow>& rows) { LoopRig::PlayOn(loop, rows); }

  KeyingLoop loop{data, window, Io()};
};

TEST_F(KeyingLoopTest, StartTurnsRunningOnAndShowsSendingOn) {
  window.code = Code(".-");
  loop.Start();
  EXPECT_TRUE(window.running);
  EXPECT_TRUE(loop.InputEnabled());
  EXPECT_EQ(loop.TimeMark(), 0u);
  EXPECT_EQ(window.icons, std::vector<bool>{true});
  EXPECT_EQ(window.code, Code(".-")) << "a pending code survives the start";
}

TEST_F(KeyingLoopTest, TonIsSentAfterMoreThanTheGap) {
  Play({
      {T, kShift},
      {T + 30, kShift},
      {T + 60, kUp, "."},  // 60 ms: a ton; the mark becomes T + 61
      {T + 261, kUp, "."},  // 200 ms of silence is not yet more than the gap
      {T + 262, kUp, "", "", "e"},
  });
  EXPECT_EQ(loop.TimeMark(), T + 263) << "renewed after the send";
  EXPECT_EQ(pump.pumpCount(), 5);
  EXPECT_EQ(clock.sleeps(), std::vector<std::uint32_t>(5, 10));
}

TEST_F(KeyingLoopTest, TonUpToTooLengthTooAbove) {
  struct Case {
    std::uint32_t held;
    const char* sign;
  };
  for (const Case c : {Case{1, "."}, Case{100, "."}, Case{101, "-"}, Case{5000, "-"}}) {
    SCOPED_TRACE(c.held);
    window.code.clear();
    Play({{T, kShift}, {T + c.held, kUp, c.sign}});
  }
}

TEST_F(KeyingLoopTest, SignsWithinTheGapMakeOneCode) {
  Play({
      {T, kShift},
      {T + 60, kUp, "."},
      {T + 150, kShift, "."},  // 89 ms after the mark: within the gap
      {T + 330, kUp, ".-"},
      {T + 531, kUp, ".-"},
      {T + 532, kUp, "", "", "a"},
  });
}

TEST_F(KeyingLoopTest, HeldSourceMeasuresNoGapAndGivesOneToo) {
  Play({
      {T, kShift},
      {T + 1000, kShift},
      {T + 5000, kShift},
      {T + 5001, kUp, "-"},
      {T + 5203, kUp, "", "", "t"},
  });
}

TEST_F(KeyingLoopTest, ControlCodeSwitchesSendingOffAndOn) {
  data.modifiers.AltOnce = true;
  Play({
      {T, kCtrl},
      {T + 40, kUp, "", "."},
      {T + 242, kUp},  // the on/off request: sending goes off
      {T + 300, kShift},
      {T + 350, kUp, "."},
      {T + 552, kUp},  // translated, not typed
      {T + 600, kCtrl},
      {T + 640, kUp, "", "."},
      {T + 842, kUp},  // sending back on
      {T + 900, kShift},
      {T + 950, kUp, "."},
      {T + 1152, kUp, "", "", "e"},
  });
  EXPECT_EQ(window.icons, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(loop.InputEnabled());
  EXPECT_EQ(data.modifiers, ModifierState{}) << "the code sent while off used up Alt";
  EXPECT_EQ(sender.sends().size(), 1u);
}

TEST_F(KeyingLoopTest, CodeFinishedWhileSendingIsOffIsTranslatedNotSent) {
  data.modifiers.AltOnce = true;
  std::vector<std::string> shown;
  data.showStatus = [&shown](const Reason& line) { shown.push_back(JapaneseText(line)); };
  Play({{T, kCtrl}, {T + 40, kUp, "", "."}, {T + 242, kUp}});
  ASSERT_FALSE(loop.InputEnabled());
  PlayOn({{T + 300, kShift}, {T + 350, kUp, "."}, {T + 552, kUp}});
  EXPECT_EQ(loop.KeySequence(), "%e");
  EXPECT_EQ(shown, (std::vector<std::string>{"Alt ", ""}));
  EXPECT_TRUE(sender.sends().empty());
}

TEST_F(KeyingLoopTest, InputPressDuringExtendedPressDropsTheControlCode) {
  Play({
      {T, kCtrl},
      {T + 40, kUp, "", "."},
      {T + 100, kCtrl, "", "."},
      {T + 150, kCtrl | kShift},  // the Ctrl press is dropped, lblKey cleared
      {T + 200, kShift},
      {T + 250, kUp, "."},  // timed from T + 150: 100 ms, a ton
      {T + 452, kUp, "", "", "e"},
  });
  EXPECT_EQ(window.icons, std::vector<bool>{true}) << "no control code was applied";
}

TEST_F(KeyingLoopTest, ExtendedPressAfterInputPressDropsTheCharacter) {
  Play({
      {T, kShift},
      {T + 150, kUp, "-"},
      {T + 200, kShift, "-"},
      {T + 220, kShift | kCtrl, "-"},  // still an Input press
      {T + 260, kCtrl},                // Shift let go first: no sign, lblCode cleared
      {T + 350, kUp, "", "."},         // timed from T + 260: 90 ms, a ton
      {T + 552, kUp},
  });
  EXPECT_EQ(window.icons, (std::vector<bool>{true, false}));
  EXPECT_TRUE(sender.sends().empty());
}

TEST_F(KeyingLoopTest, OverlappingSourcesOfOneRoleActAsOne) {
  data.settings.ClickRole = kRoleInput;
  Play({
      {T, kShift},
      {T + 50, kShift | kButton},
      {T + 80, kButton},
      {T + 150, kUp, "-"},  // one press of 150 ms
      {T + 352, kUp, "", "", "t"},
  });
}

TEST_F(KeyingLoopTest, OnlyRolesOneAndTwoHaveAnEffect) {
  for (const std::int32_t role : {0, 3, -1}) {
    SCOPED_TRACE(role);
    data.settings.ClickRole = data.settings.CtrlRole = data.settings.ShiftRole = role;
    Play({
        {T, kCtrl | kShift | kButton},
        {T + 50, kUp},
        {T + 150, kCtrl | kShift | kButton},
        {T + 400, kUp},
    });
    EXPECT_FALSE(loop.InputPressed());
    EXPECT_FALSE(loop.ExtendedPressed());
  }
  EXPECT_EQ(window.icons, (std::vector<bool>{true, true, true}));
}

// The mask key goes at the first pass of a press of Shift or Ctrl, once per
// press and before anything of its code is sent; a press of the button alone,
// or of a source without a role, has none.
TEST_F(KeyingLoopTest, AShiftOrCtrlPressIsMaskedOnceAtItsStart) {
  struct Case {
    const char* name;
    std::int32_t clickRole;
    std::vector<unsigned> presses;  // each held 50 ms, 100 ms apart
    std::vector<std::size_t> maskedAfterSends;
    std::size_t sends;  // of the code keyed, once finished
  };
  const std::vector<Case> cases = {
      {"Shift, twice", kRoleNone, {kShift, kShift}, {0, 0}, 1},
      {"Ctrl, a control code", kRoleNone, {kCtrl}, {0}, 0},
      {"the button", kRoleInput, {kButton, kButton}, {}, 1},
      {"Shift with the button", kRoleInput, {kShift | kButton}, {0}, 1},
      {"the button without a role", kRoleNone, {kButton}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingKeySender fresh;
    KeyingFacilities io{sampler, clock, clock, pump, fresh, boxes, messages};
    data.settings.ClickRole = c.clickRole;
    KeyingLoop run(data, window, io);
    run.Start();
    std::uint32_t at = T;
    for (const unsigned keys : c.presses) {
      for (const auto& [offset, down] : {std::pair{0u, keys}, {20u, keys}, {50u, 0u}}) {
        clock.Set(at + offset);
        sampler.Script(KeySample{(down & kCtrl) != 0, (down & kShift) != 0, (down & kButton) != 0});
        run.Pass();
      }
      at += 100;
    }
    EXPECT_EQ(fresh.maskedAfterSends(), c.maskedAfterSends);
    // The code is still typed after its masked press.
    clock.Set(at + 500);
    sampler.Script(KeySample{});
    run.Pass();
    EXPECT_EQ(fresh.sends().size(), c.sends);
  }
}

TEST_F(KeyingLoopTest, IdlePassesRenewTheMarkOnlyAfterTheGap) {
  Play({{T, kUp}});  // TimeMark 0: the first idle pass is past the gap
  EXPECT_EQ(loop.TimeMark(), T + 1);
  PlayOn({{T + 201, kUp}});
  EXPECT_EQ(loop.TimeMark(), T + 1);
  PlayOn({{T + 202, kUp}});
  EXPECT_EQ(loop.TimeMark(), T + 203);
}

TEST_F(KeyingLoopTest, PressAcrossTheClockWrapMeasuresTheDifference) {
  Play({
      {0xFFFFFFFAu, kShift},
      {50, kUp, "."},  // 56 ms; the mark becomes 51
      {251, kUp, "."},
      {252, kUp, "", "", "e"},
  });
  window.code.clear();
  sender = RecordingKeySender();
  Play({{0xFFFFFFFAu, kShift}, {95, kUp, "-"}});  // 101 ms
}

TEST_F(KeyingLoopTest, CodeLeftFromThePreviousRunIsFinishedInTheFirstIdlePass) {
  struct Case {
    std::uint32_t firstReading;
    const char* code;
    const char* typed;
  };
  // TimeMark starts at 0, so the silence is the reading itself.
  for (const Case c : {Case{T, "", "a"}, Case{200, ".-", ""}, Case{201, "", "a"}}) {
    SCOPED_TRACE(c.firstReading);
    window.code = Code(".-");
    sender = RecordingKeySender();
    Play({{c.firstReading, kUp, c.code, "", c.typed}});
  }
}

TEST_F(KeyingLoopTest, SequenceWithNothingToTypeKeepsKeying) {
  data.modifiers.ShiftLock = true;
  sender.FailWith("would fail");
  window.code = Code("..--");  // no meaning: with the lock on the sequence is "+"
  Play({{T, kUp}});
  EXPECT_EQ(loop.KeySequence(), "+");
  EXPECT_TRUE(sender.sends().empty());
  EXPECT_TRUE(window.running);
  EXPECT_TRUE(boxes.messages().empty());
}

TEST_F(KeyingLoopTest, FailedSendPassesAMessageAndKeyingGoesOn) {
  struct Case {
    const char* name;
    const char* custom;  // text of a custom code for ".-", or null
    bool senderFails;
    std::string text;
    std::size_t failedSends;  // sends the failing code made
  };
  const std::vector<Case> cases = {
      // The two lines stay as they are; the reason the sender or the parser gave follows.
      {"the sender fails", nullptr, true, "SendKeys に失敗しました。\r\nString = a\r\nno focused window", 1},
      {"a malformed custom text", "x{NOPE}", false,
       "SendKeys に失敗しました。\r\nString = x{NOPE}\r\n3 文字目のｷｰ名「NOPE」はありません。", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRig rig;
    rig.data.settings = kFirstRunSettings;  // Shift Input, 100, 200, Wait 10
    if (c.custom) rig.data.customCodes = CustomCodeTable{{Code(".-")}, {c.custom}};
    if (c.senderFails) rig.sender.FailWith("no focused window");
    KeyingLoop run(rig.data, rig.window, rig.Io());
    run.Start();
    const auto pass = [&](std::uint32_t at, bool shift) {
      rig.clock.Set(at);
      rig.sampler.Script(KeySample{false, shift, false});
      run.Pass();
    };
    rig.window.code = Code(".-");
    pass(T, false);  // the gap is long over: the code is finished and its send fails

    ASSERT_EQ(rig.messages.shown(), (std::vector<RecordedMessage>{{"ｴﾗｰ", c.text}}));
    EXPECT_TRUE(rig.messages.showing());
    EXPECT_TRUE(rig.boxes.messages().empty()) << "no box waits for OK";
    EXPECT_TRUE(rig.window.running) << "keying goes on";
    EXPECT_EQ(rig.window.code, "") << "the code is not retried";
    EXPECT_EQ(rig.sender.sends().size(), c.failedSends);

    // The next code, a ton on Shift, is typed and takes the message away.
    rig.sender.Succeed();
    pass(T + 10, true);
    pass(T + 60, false);
    EXPECT_EQ(rig.window.code, Code("."));
    EXPECT_TRUE(rig.messages.showing()) << "the message stays while the next code is keyed";
    pass(T + 400, false);
    ASSERT_EQ(rig.sender.sends().size(), c.failedSends + 1);
    std::string typed;
    for (const KeyStroke& stroke : rig.sender.sends().back()) typed += DescribeStroke(stroke);
    EXPECT_EQ(typed, "e");
    EXPECT_FALSE(rig.messages.showing());
    EXPECT_EQ(rig.messages.shown().size(), 1u);
    EXPECT_TRUE(rig.window.running);
  }
}

// A press in which another key went down is the user typing on the keyboard
// (Shift held for a capital, Ctrl+S): no sign, no code ended, and the code
// being keyed goes on. The time the chord took is cut out of the silence it
// fell in, so the silence before it and the one after it make one gap.
TEST_F(KeyingLoopTest, ChordIsTypingAndLeavesTheCodeAsItWas) {
  struct Case {
    const char* name;
    std::vector<PassRow> rows;
    std::int32_t clickRole = kRoleNone;
  };
  const std::vector<Case> cases = {
      {"Shift+a in the gap between two codes",
       {{T, kShift}, {T + 60, kUp, "."}, {T + 262, kUp, "", "", "e"},
        {T + 300, kShift, "", "", "e"}, {T + 350, kShift | kOther, "", "", "e"}, {T + 450, kUp, "", "", "e"},
        {T + 500, kShift, "", "", "e"}, {T + 560, kUp, ".", "", "e"}, {T + 762, kUp, "", "", "ee"}}},
      // 39 ms of silence before the chord and 100 after it: one gap of 139 ms.
      {"Shift+a during a code",
       {{T, kShift}, {T + 60, kUp, "."}, {T + 100, kShift, "."}, {T + 150, kShift | kOther, "."},
        {T + 600, kUp, "."}, {T + 700, kShift, "."}, {T + 900, kUp, ".-"}, {T + 1102, kUp, "", "", "a"}}},
      // 100 ms before it; the code ends 100 ms after it, once the silence is more than the gap.
      {"the silence before a chord still counts after it",
       {{T, kShift}, {T + 60, kUp, "."}, {T + 161, kShift, "."}, {T + 200, kShift | kOther, "."},
        {T + 1000, kUp, "."}, {T + 1100, kUp, "."}, {T + 1101, kUp, "", "", "e"}}},
      // The Extended press clears lblCode while it is held; the chord gives it back.
      {"Ctrl+S during a character code",
       {{T, kShift}, {T + 60, kUp, "."}, {T + 100, kCtrl}, {T + 140, kCtrl | kOther}, {T + 180, kUp, "."},
        {T + 300, kShift, "."}, {T + 420, kUp, ".-"}, {T + 622, kUp, "", "", "a"}}},
      {"Ctrl+S in the gap leaves sending on",
       {{T, kCtrl}, {T + 40, kCtrl | kOther}, {T + 80, kUp}, {T + 400, kUp}, {T + 500, kShift},
        {T + 550, kUp, "."}, {T + 752, kUp, "", "", "e"}}},
      {"Shift+a while a control code is pending",
       {{T, kCtrl}, {T + 40, kUp, "", "."}, {T + 100, kShift}, {T + 150, kShift | kOther}, {T + 200, kUp, "", "."},
        {T + 300, kCtrl, "", "."}, {T + 340, kUp, "", ".."}}},
      {"the other key in the first pass of the press", {{T, kShift | kOther}, {T + 50, kUp}, {T + 300, kUp}}},
      {"the other key in the pass that sees the release", {{T, kShift}, {T + 50, kOther}, {T + 300, kUp}}},
      {"a key that went down before the press", {{T, kOther}, {T + 10, kShift}, {T + 60, kUp, "."}}},
      {"Shift held and Ctrl pressed: two sources, no chord",
       {{T, kShift}, {T + 40, kShift | kCtrl}, {T + 80, kUp, "."}}},
      // The left button has no role here: Shift+click selects text.
      {"a click during a Shift press", {{T, kShift}, {T + 30, kShift | kButton}, {T + 60, kShift}, {T + 90, kUp}}},
      {"a key typed while the button is pressed", {{T, kButton}, {T + 40, kButton | kOther}, {T + 80, kUp}},
       kRoleInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRig rig;
    rig.data.settings = data.settings;
    rig.data.settings.ClickRole = c.clickRole;
    rig.clock.SetReadStep(1);
    KeyingLoop run(rig.data, rig.window, rig.Io());
    run.Start();
    rig.PlayOn(run, c.rows);
    EXPECT_EQ(rig.window.icons, std::vector<bool>{true}) << "no control code was applied";
    EXPECT_EQ(rig.sampler.senderTypings(), static_cast<int>(rig.sender.sends().size()))
        << "the sampler is told of every send";
  }
}

// In wabun mode a voiced mark joins the kana before it only when that kana was
// typed and nothing came between. Each case is a script: "." and "-" a sign on
// Shift, "/" the gap that ends the code, "!" the next send fails, "C" Shift+a
// (a chord), "S" Ctrl+S, "T" a key typed with no source held, "B" a click of the
// button, which has no role; and the sends it makes, in the sender's notation.
TEST_F(KeyingLoopTest, AMarkJoinsOnlyAKanaThatWasTypedJustBefore) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> sends;
  };
  const std::string ka = "か";
  const std::string joined = "{BACKSPACE}が";
  const std::string mark = "゛";
  const std::vector<Case> cases = {
      {"か then the mark", ".-../../", {ka, joined}},
      {"the send of か failed", "!.-../../", {ka, mark}},
      {"Shift+a between them", ".-../C../", {ka, mark}},
      {"Ctrl+S between them", ".-../S../", {ka, mark}},
      {"Shift+a between the mark's signs", ".-../.C./", {ka, mark}},
      {"a key typed between them", ".-../T../", {ka, mark}},
      {"a click between them", ".-../B../", {ka, mark}},
      {"Shift+a while か is being keyed comes before it", ".-..C/../", {ka, joined}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRig rig;
    rig.data.settings = data.settings;
    KeyingLoop run(rig.data, rig.window, rig.Io());
    rig.window.code = Code("-..---");  // DO, finished in the first pass: wabun mode
    run.Start();
    std::uint32_t at = T;
    bool failNext = false;
    const auto pass = [&](unsigned keys, std::uint32_t after) {
      rig.clock.Set(at);
      rig.sampler.Script(SampleOf(keys));
      const std::size_t sendsBefore = rig.sender.sends().size();
      run.Pass();
      if (rig.sender.sends().size() > sendsBefore) {
        failNext = false;
        rig.sender.Succeed();
      }
      if (failNext) rig.sender.FailWith("no focused window");
      at += after;
    };
    pass(kUp, 10);
    for (const char* step = c.script; *step; ++step) {
      switch (*step) {
        case '.': pass(kShift, 50); pass(kUp, 50); break;
        case '-': pass(kShift, 150); pass(kUp, 50); break;
        case '/': pass(kUp, 250); pass(kUp, 10); break;
        case '!': failNext = true; rig.sender.FailWith("no focused window"); break;
        case 'C': pass(kShift, 20); pass(kShift | kOther, 20); pass(kUp, 10); break;
        case 'S': pass(kCtrl, 20); pass(kCtrl | kOther, 20); pass(kUp, 10); break;
        case 'T': pass(kOther, 10); break;
        case 'B': pass(kButton, 20); pass(kUp, 10); break;
      }
    }
    std::vector<std::string> sends;
    for (const std::vector<KeyStroke>& send : rig.sender.sends()) {
      std::string typed;
      for (const KeyStroke& stroke : send) typed += DescribeStroke(stroke);
      sends.push_back(typed);
    }
    EXPECT_EQ(sends, c.sends);
  }
}

TEST_F(KeyingLoopTest, RunEndsWhenRunningIsClearedAndRestartsWithSendingOn) {
  // Ctrl keys "." (sending off) in passes 10 ms apart; the user stops at pass 40.
  std::vector<KeySample> samples(40);
  for (int i = 0; i < 5; ++i) samples[i].ctrl = true;
  for (const KeySample& s : samples) sampler.Script(s);
  clock.Set(T);
  clock.SetReadStep(0);
  pump.onPump = [this](int turn) {
    if (turn == 40) window.SetRunning(false);
  };
  RunKeyingLoop(data, window, Io());
  EXPECT_EQ(pump.pumpCount(), 40);
  EXPECT_EQ(window.icons, (std::vector<bool>{true, false}));
  EXPECT_EQ(sender.keyingStops(), 1);
  EXPECT_EQ(sampler.samplingStops(), 1) << "the sampler hears that sampling stopped";
  // Five passes time the press and the sixth appends the sign; of the 34 idle
  // passes one finishes the code, and the other 33, within the gap, let the
  // sender tidy up.
  EXPECT_EQ(sender.idleCalls(), 33);

  pump.onPump = [this](int turn) {
    if (turn == 41) window.SetRunning(false);
  };
  RunKeyingLoop(data, window, Io());
  EXPECT_EQ(pump.pumpCount(), 41);
  EXPECT_EQ(window.icons, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(sender.keyingStops(), 2);
  EXPECT_EQ(sampler.samplingStops(), 2);
}

TEST_F(KeyingLoopTest, WabunModeEndsWithTheRunAndTheNextRunStartsInternational) {
  std::vector<std::string> shown;
  data.showStatus = [&shown](const Reason& line) { shown.push_back(JapaneseText(line)); };
  window.code = Code("-..---");  // DO, finished in the first pass
  clock.Set(T);
  bool wabunDuringTheRun = false;
  pump.onPump = [this, &wabunDuringTheRun](int turn) {
    if (turn == 1) wabunDuringTheRun = data.mode.wabun;
    if (turn == 3) window.SetRunning(false);
  };
  RunKeyingLoop(data, window, Io());
  EXPECT_TRUE(wabunDuringTheRun);
  EXPECT_FALSE(data.mode.wabun);
  EXPECT_EQ(shown, (std::vector<std::string>{"和文", ""})) << "the status line drops 和文 at the stop";

  window.code = Code(".-");
  pump.onPump = [this](int turn) {
    if (turn == 4) window.SetRunning(false);
  };
  RunKeyingLoop(data, window, Io());
  EXPECT_EQ(sender.Typed(), "a");
}

TEST_F(KeyingLoopTest, PauseIsTheWaitSettingAndNegativeOnlyYields) {
  struct Case {
    std::int16_t wait;
    std::uint32_t pause;
  };
  for (const Case c : {Case{0, 0}, Case{10, 10}, Case{100, 100}, Case{-1, 0}, Case{-32768, 0}}) {
    data.settings.Wait = c.wait;
    Play({{T, kUp}});
    EXPECT_EQ(clock.sleeps().back(), c.pause) << c.wait;
  }
}

}  // namespace
}  // namespace brellix

namespace brellix {
namespace {

// With adaptive timing the loop judges by what it has learned, from the
// control codes on the Extended source too, and keeps it when it ends.
class AdaptiveKeyingLoopTest : public KeyingLoopTest {
 protected:
  AdaptiveKeyingLoopTest() { data.extras.AdaptiveTiming = true; }

  // Keys codes (with "." for the ton) on the source at 8 WPM: a ton of 150 ms,
  // a too of 450, 150 between signs and 450 after each code, a pass every 10 ms.
  // With `chord`, the passes of a chord come in the middle of every silence.
  void KeyAtEightWpm(unsigned keys, const std::vector<std::string>& codes, const std::vector<unsigned>& chord = {}) {
    for (const std::string& code : codes) {
      for (std::size_t i = 0; i < code.size(); ++i) {
        const std::uint32_t held = code[i] == '.' ? 150 : 450;
        for (std::uint32_t t = 0; t < held; t += 10) Pass(keys);
        const std::uint32_t silence = i + 1 < code.size() ? 150u : 450u;
        for (std::uint32_t t = 0; t < silence; t += 10) {
          if (t == silence / 20 * 10) {
            for (const unsigned chordKeys : chord) Pass(chordKeys);
          }
          Pass(kUp);
        }
      }
    }
  }
  void Pass(unsigned keys) {
    sampler.Script(SampleOf(keys));
    loop.Pass();
  }
};

TEST_F(AdaptiveKeyingLoopTest, ControlCodesTeachItAndTheLearnedTimesAreKeptAtTheEnd) {
  clock.Set(T);
  clock.SetReadStep(0);
  loop.Start();
  // Control codes that switch nothing: "-.-" and "--.." on Ctrl.
  KeyAtEightWpm(kCtrl, {"-.-", "--..", "-.-", "--..", "-.-"});
  const SignLimits learned = loop.LimitsInForce();
  EXPECT_GT(learned.tooLength, 160u) << "an 8 WPM ton is no longer a too";
  EXPECT_LT(learned.tooLength, 440u);
  EXPECT_EQ(data.settings.TooLength, 100) << "the settings change only when keying ends";
  KeyAtEightWpm(kShift, {".--.", ".-", ".-.", "..", "..."});
  EXPECT_EQ(sender.Typed(), "paris");

  pump.onPump = [this](int) { window.SetRunning(false); };
  loop.Run();  // starts afresh from the settings and ends after one pass
  EXPECT_EQ(data.settings.TooLength, 100) << "a run that learned nothing keeps the times";
  EXPECT_EQ(data.settings.CharGap, 200);
}

// A chord teaches nothing: keyed with Shift+a or Ctrl+S in every silence, the
// text and the limits learned are those keyed without them.
TEST_F(AdaptiveKeyingLoopTest, ChordsTeachNothing) {
  clock.SetReadStep(0);
  const std::vector<std::string> paris = {".--.", ".-", ".-.", "..", "..."};
  std::vector<std::string> typed;
  std::vector<SignLimits> learned;
  for (const std::vector<unsigned>& chord :
       {std::vector<unsigned>{}, std::vector<unsigned>(40, kShift | kOther),
        std::vector<unsigned>{kCtrl, kCtrl, kCtrl | kOther, kCtrl, kCtrl, kCtrl, kCtrl}}) {
    clock.Set(T);
    sender = RecordingKeySender();
    loop.Start();
    for (int round = 0; round < 3; ++round) KeyAtEightWpm(kShift, paris, chord);
    typed.push_back(sender.Typed());
    learned.push_back(loop.LimitsInForce());
  }
  // The first tons of 150 ms are toos to the limits it starts from.
  EXPECT_EQ(typed[0].substr(typed[0].size() - 10), "parisparis");
  EXPECT_NE(learned[0], (SignLimits{100, 200})) << "it learned from the keying";
  for (std::size_t i = 1; i < typed.size(); ++i) {
    EXPECT_EQ(typed[i], typed[0]);
    EXPECT_EQ(learned[i], learned[0]);
  }
}

TEST_F(AdaptiveKeyingLoopTest, RunKeepsTheLearnedTimesAsTooLengthAndCharGap) {
  clock.Set(T);
  clock.SetReadStep(0);
  std::vector<KeySample> samples;
  // "paris" three times at 8 WPM, then the user stops.
  for (int round = 0; round < 3; ++round) {
    for (const char* code : {".--.", ".-", ".-.", "..", "..."}) {
      for (const char* sign = code; *sign; ++sign) {
        samples.insert(samples.end(), *sign == '.' ? 15 : 45, KeySample{false, true, false});
        samples.insert(samples.end(), sign[1] ? 15 : 45, KeySample{});
      }
    }
  }
  for (const KeySample& s : samples) sampler.Script(s);
  pump.onPump = [this, n = static_cast<int>(samples.size())](int turn) {
    if (turn == n) window.SetRunning(false);
  };
  loop.Run();
  EXPECT_EQ(sender.Typed().substr(sender.Typed().size() - 10), "parisparis");
  EXPECT_EQ(data.settings.TooLength, static_cast<std::int16_t>(loop.LimitsInForce().tooLength));
  EXPECT_EQ(data.settings.CharGap, static_cast<std::int16_t>(loop.LimitsInForce().charGap));
  EXPECT_GT(data.settings.TooLength, 160);
  EXPECT_GT(data.settings.CharGap, 160);
  EXPECT_LT(data.settings.CharGap, 440);
}

// A user of a 15 ms unit whose times the settings hold: "6" keyed with its
// tons jittering (56, then 20, 12, 14 and 20 ms) is "6"; the lone too must not
// take the longest ton into its class and make the last ton a too ("4").
TEST_F(AdaptiveKeyingLoopTest, JitterAmongTonsDoesNotMakeATonAToo) {
  data.settings.TooLength = 22;
  data.settings.CharGap = 45;
  clock.SetReadStep(0);
  Play({
      {T, kShift},
      {T + 56, kUp, "-"},
      {T + 71, kShift, "-"},
      {T + 91, kUp, "-."},
      {T + 106, kShift, "-."},
      {T + 118, kUp, "-.."},
      {T + 133, kShift, "-.."},
      {T + 147, kUp, "-..."},
      {T + 162, kShift, "-..."},
      {T + 182, kUp, "-...."},
      {T + 300, kUp, "", "", "6"},
  });
}

TEST_F(AdaptiveKeyingLoopTest, PressAcrossTheClockWrapMeasuresTheDifference) {
  Play({
      {0xFFFFFFFAu, kShift},
      {50, kUp, "."},  // 56 ms
      {252, kUp, "", "", "e"},
  });
}

}  // namespace
}  // namespace brellix

namespace brellix {
namespace {

// With a sampler that reads the input events, each sample tells the edges
// since the last one with their ages; the loop judges each at its own time.
// The rows give the edges' times on the loop's clock.
struct TimedEdge {
  unsigned source;  // kCtrl, kShift or kButton
  bool down;
  std::uint32_t at;
};

struct TimedRow {
  std::uint32_t at;  // the reading taken with the sample
  unsigned keys;     // what the sample reads
  std::vector<TimedEdge> edges = {};
  const char* code = "";
  const char* key = "";
  const char* typed = "";
};

constexpr TimedEdge Down(unsigned source, std::uint32_t at) { return {source, true, at}; }
constexpr TimedEdge Up(unsigned source, std::uint32_t at) { return {source, false, at}; }

KeySample TimedSample(const TimedRow& row) {
  KeySample sample = SampleOf(row.keys);
  sample.edges.SetTimed();
  for (const TimedEdge& edge : row.edges) {
    const SampledSource source = edge.source == kCtrl    ? SampledSource::Ctrl
                                 : edge.source == kShift ? SampledSource::Shift
                                                         : SampledSource::LeftButton;
    sample.edges.Add({source, edge.down, row.at - edge.at});
  }
  return sample;
}

class TimedKeyingLoopTest : public ::testing::Test, protected LoopRig {
 protected:
  TimedKeyingLoopTest() {
    data.settings = Settings{kRoleNone, kRoleExtended, kRoleInput, 100, 200, 10};
    clock.SetReadStep(1);
  }

  // Starts a run of a fresh loop, plays the rows and checks each.
  void Play(const std::vector<TimedRow>& rows) {
    KeyingLoop loop(data, window, Io());
    loop.Start();
    for (const TimedRow& row : rows) {
      SCOPED_TRACE("pass at " + std::to_string(row.at));
      clock.Set(row.at);
      sampler.Script(TimedSample(row));
      loop.Pass();
      EXPECT_EQ(window.code, Code(row.code));
      EXPECT_EQ(window.key, Code(row.key));
      EXPECT_EQ(sender.Typed(), row.typed);
    }
    lastMark = loop.TimeMark();
  }

  std::uint32_t lastMark = 0;
};

TEST_F(TimedKeyingLoopTest, APressShorterThanAPassIsSeenAndTheGapCountsFromItsRelease) {
  Play({
      {T, kUp},
      {T + 10, kUp, {Down(kShift, T + 3), Up(kShift, T + 8)}, "."},  // 5 ms, between two samples
      {T + 20, kUp, {}, "."},
      {T + 208, kUp, {}, "."},  // 200 ms after the release: not yet more than the gap
      {T + 209, kUp, {}, "", "", "e"},
  });
}

// The length is the edges' difference, whatever passes the press spans.
TEST_F(TimedKeyingLoopTest, APressIsMeasuredFromEdgeToEdge) {
  struct Case {
    std::uint32_t down, up;
    const char* sign;
  };
  // Polling every 10 ms would have measured 100 ms for each of these.
  for (const Case c : {Case{T + 1, T + 101, "."}, Case{T + 1, T + 102, "-"}, Case{T + 9, T + 102, "."}}) {
    SCOPED_TRACE(std::to_string(c.up - c.down) + " ms");
    window.code.clear();
    Play({{T, kUp}, {T + 10, kShift, {Down(kShift, c.down)}}, {T + 60, kShift}, {T + 110, kUp, {Up(kShift, c.up)}, c.sign}});
  }
}

TEST_F(TimedKeyingLoopTest, TwoPressesInsideOnePassAreTwoSigns) {
  data.settings.Wait = 100;
  Play({
      {T, kUp},
      {T + 100, kUp, {Down(kShift, T + 10), Up(kShift, T + 30), Down(kShift, T + 50), Up(kShift, T + 80)}, ".."},
      {T + 200, kUp, {}, ".."},
      {T + 300, kUp, {}, "", "", "i"},  // 220 ms after the second release
  });
}

// The silence between two presses of one pass ends the first code when it is
// longer than the gap: judged at the second press, before it.
TEST_F(TimedKeyingLoopTest, ACodeEndsBetweenTwoPressesOfOnePass) {
  data.settings = Settings{kRoleNone, kRoleExtended, kRoleInput, 10, 20, 100};
  Play({
      {T, kUp},
      {T + 100, kUp, {Down(kShift, T + 10), Up(kShift, T + 15), Down(kShift, T + 60), Up(kShift, T + 80)}, "-", "",
       "e"},
      {T + 200, kUp, {}, "", "", "et"},
  });
}

// Events can come late: the release of a press is told only in the pass after
// the one that would have judged it. The press still measures its own length,
// and the gap after it counts from the release.
TEST_F(TimedKeyingLoopTest, AReleaseToldAfterThePassThatWouldJudgeIt) {
  Play({
      {T, kUp},
      {T + 10, kShift, {Down(kShift, T + 5)}},
      {T + 20, kShift},  // released at T + 18, not yet told
      {T + 30, kUp, {Up(kShift, T + 18)}, "."},  // 13 ms
      {T + 218, kUp, {}, "."},
      {T + 219, kUp, {}, "", "", "e"},
  });
}

// A press told after the loop finished a code (its send) is timed from that
// decision, not from its own earlier edge: what was decided stands.
TEST_F(TimedKeyingLoopTest, APressToldAfterACodeWasFinishedCountsFromThen) {
  Play({
      {T, kUp},
      {T + 10, kUp, {Down(kShift, T + 2), Up(kShift, T + 7)}, "."},
      {T + 300, kUp, {}, "", "", "e"},  // finished; the mark is the reading after the send, T + 301
      {T + 310, kShift, {Down(kShift, T + 298)}, "", "", "e"},
      {T + 400, kUp, {Up(kShift, T + 399)}, ".", "", "e"},  // 98 ms from T + 301, not 101 from T + 298
  });
}

// A click of the button, which has no role, inside a Shift or Ctrl press is the
// user's hand at work (Shift+click selects): no sign, whether or not a sample
// saw the button down.
TEST_F(TimedKeyingLoopTest, AClickBetweenTwoSamplesInsideAPressIsAChord) {
  struct Case {
    const char* name;
    unsigned source;
    std::uint32_t clickLength;
  };
  for (const Case c : {Case{"Shift, a 0 ms click", kShift, 0}, Case{"Shift, a 5 ms click", kShift, 5},
                       Case{"Ctrl, a 2 ms click", kCtrl, 2}}) {
    SCOPED_TRACE(c.name);
    LoopRig rig;
    rig.data.settings = data.settings;
    rig.clock.SetReadStep(1);
    KeyingLoop loop(rig.data, rig.window, rig.Io());
    loop.Start();
    const std::vector<TimedRow> rows = {
        {T, kUp},
        {T + 10, c.source, {Down(c.source, T + 4)}},
        {T + 20, c.source, {Down(kButton, T + 12), Up(kButton, T + 12 + c.clickLength)}},
        {T + 210, kUp, {Up(c.source, T + 205)}},
        {T + 600, kUp},
    };
    for (const TimedRow& row : rows) {
      rig.clock.Set(row.at);
      rig.sampler.Script(TimedSample(row));
      loop.Pass();
    }
    EXPECT_EQ(rig.sender.Typed(), "");
    EXPECT_EQ(rig.window.icons, std::vector<bool>{true}) << "sending stays on";
    EXPECT_TRUE(loop.InputEnabled());
  }
}

TEST_F(TimedKeyingLoopTest, AClickShorterThanAPassIsASignWhereTheButtonKeys) {
  data.settings.ClickRole = kRoleInput;
  Play({{T, kUp}, {T + 10, kUp, {Down(kButton, T + 3), Up(kButton, T + 5)}, "."}, {T + 300, kUp, {}, "", "", "e"}});
}

// The mask key goes only for a press still held when the sample is taken: one
// let go again before it was seen has reached the input method unmasked anyway.
TEST_F(TimedKeyingLoopTest, OnlyAPressStillHeldAtTheSampleIsMasked) {
  Play({
      {T, kUp},
      {T + 10, kUp, {Down(kShift, T + 2), Up(kShift, T + 6)}, "."},
      {T + 20, kShift, {Down(kShift, T + 14)}, "."},
      {T + 30, kUp, {Up(kShift, T + 25)}, ".."},
  });
  EXPECT_EQ(sender.maskedAfterSends(), std::vector<std::size_t>{0});
}

// A sample that reads events but has no edges is judged at the reading taken
// with it, as a polled one would be.
TEST_F(TimedKeyingLoopTest, ATimedSampleWithoutEdgesJudgesTheState) {
  Play({
      {T, kShift},  // a press begun before the first sample: timed from it
      {T + 150, kUp, {}, "-"},
      {T + 351, kUp, {}, "", "", "t"},
  });
  EXPECT_EQ(lastMark, T + 352);
}

}  // namespace
}  // namespace brellix
