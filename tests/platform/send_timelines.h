#pragma once
// The policy of a send as timelines, one table for every typer: the recording
// fake on the test's clock, and each desktop's real typer where that desktop
// runs here. A row is a send of "abcdef" against the user's hand on Shift (and
// the program's end, and a typer fault); the row says what reaches the typer
// and how the send ends. A desktop whose typer keeps the user's modifiers off
// its keys (XTest releases them; the virtual keyboard has modifiers of its
// own) types through a hold without waiting; the others wait for the hand,
// up to the one limit.
//
//   MyDesktop desktop;                       // a TimelineDesktop
//   RunSendTimeline(desktop, row, clock, pause, /*timed=*/false);

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/key_typer.h"
#include "platform/send_driver.h"

namespace brellix::send_timelines {

inline constexpr std::uint32_t kForever = std::numeric_limits<std::uint32_t>::max();
inline constexpr char32_t kText[] = U"abcdef";

// The user presses Shift at the boundary before key `atKey` (0: before the
// send) and lets go `forMs` later.
struct HeldSpan {
  std::size_t atKey;
  std::uint32_t forMs;
};

struct SendTimeline {
  const char* name;
  std::optional<HeldSpan> held;            // the user's hand on Shift
  std::optional<std::size_t> endAt;        // the program's end requested once this many keys are typed
  std::optional<std::uint32_t> endAtTime;  // or from this time on (ms into the send)
  std::optional<std::size_t> failAt;       // the typer refuses this key (from 0)
  const char* log;     // what reaches a typer that waits for the hand, with the fake's times (each key 10 ms)
  const char* reason;  // empty: the send succeeds; "HELD x": the held-modifier reason at key x
  bool exactTimesOnly = false;  // a row of milliseconds that only the test's clock keeps
};

inline std::ostream& operator<<(std::ostream& out, const SendTimeline& row) { return out << row.name; }

inline const std::vector<SendTimeline>& Timelines() {
  static const std::vector<SendTimeline> rows = {
      {"nothing held", {}, {}, {}, {}, "begin a@0 b@10 c@20 d@30 e@40 f@50 end", ""},
      {"held across the send", HeldSpan{0, kForever}, {}, {}, {}, "begin end", "HELD a"},
      {"let go during the wait", HeldSpan{0, 700}, {}, {}, {}, "begin a@700 b@710 c@720 d@730 e@740 f@750 end", ""},
      {"pressed during the send and let go", HeldSpan{3, 400}, {}, {}, {},
       "begin a@0 b@10 c@20 d@430 e@440 f@450 end", ""},
      {"pressed during the send, held past the limit", HeldSpan{3, kForever}, {}, {}, {}, "begin a@0 b@10 c@20 end",
       "HELD d"},
      {"let go just within the limit", HeldSpan{0, 1499}, {}, {}, {},
       "begin a@1500 b@1510 c@1520 d@1530 e@1540 f@1550 end", "", true},
      {"end requested at the third key", {}, 2, {}, {}, "begin a@0 b@10 end", ""},
      {"end requested while the key waits for the user", HeldSpan{3, kForever}, {}, 100, {},
       "begin a@0 b@10 c@20 end", ""},
      {"typer failing at the fifth key", {}, {}, {}, 4, "begin a@0 b@10 c@20 d@30 refused end", "refused"},
  };
  return rows;
}

// The rows a real clock keeps: all but those of exact milliseconds.
inline std::vector<SendTimeline> RowsForRealClocks() {
  std::vector<SendTimeline> rows;
  for (const SendTimeline& row : Timelines()) {
    if (!row.exactTimesOnly) rows.push_back(row);
  }
  return rows;
}

inline std::string RowName(const ::testing::TestParamInfo<SendTimeline>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

// What a desktop gives the table.
class TimelineDesktop {
 public:
  virtual ~TimelineDesktop() = default;
  // The desktop's typer, under the table's own driver.
  virtual KeyTyper& Typer() = 0;
  // The user's hand: Shift pressed or let go on the user's own keyboard, by a
  // user who has seen the keys typed so far arrive (on a desktop whose keys
  // and the user's come from different clients, the order between them is
  // only that the user sees).
  virtual void Hold(bool down, const std::string& typedSoFar) = 0;
  // Whether the typer keeps the user's modifiers off its keys, so a hold never waits.
  virtual bool KeepsUserModifiersOff() const = 0;
  // Readies a row: a target with nothing received.
  virtual void StartRow() {}
  // What the focused application received, once `expected` bytes have come or
  // the wait ran out, and long enough after for a key left down to repeat.
  virtual std::string Received(const std::string& expected) = 0;
  // True while a key the send pressed is still down, where the desktop can tell.
  virtual bool AnyKeyDown() { return false; }
};

// A typer around the desktop's: it logs what it is asked, plays the row's
// hand at the key boundaries (where the user's turn comes on every desktop:
// before a key is readied, and while the driver waits), and refuses the row's
// failing key.
class ScriptedTyper final : public KeyTyper {
 public:
  ScriptedTyper(TimelineDesktop& desktop, const SendTimeline& row, Clock& clock, bool timed)
      : desktop_(desktop), row_(row), clock_(clock), timed_(timed), start_(clock.TickCount()) {}

  Reason Begin(const std::vector<PlannedKey>& keys, const std::vector<KeyStroke>& strokes) override {
    strokes_ = strokes;
    keys_ = keys;
    Log("begin");
    return desktop_.Typer().Begin(keys, strokes);
  }
  Reason Ready(std::size_t index) override {
    boundary_ = index;
    PlayHand();
    return desktop_.Typer().Ready(index);
  }
  bool UserModifierHeld() override {
    PlayHand();
    return desktop_.Typer().UserModifierHeld();
  }
  Reason Modifier(ModifierBits modifier, bool down) override {
    Log(std::string(down ? "+" : "-") + ForModifier<const char*>(modifier, "Alt", "Ctrl", "Shift"));
    return desktop_.Typer().Modifier(modifier, down);
  }
  Reason Key(std::size_t index, std::uint8_t held) override {
    if (row_.failAt && index == *row_.failAt) {
      Log("refused");
      return "refused";
    }
    Log(std::string(1, static_cast<char>(strokes_[keys_[index].stroke].character)) +
        (timed_ ? "@" + std::to_string(Now()) : ""));
    Reason reason = desktop_.Typer().Key(index, held);
    if (reason.empty()) ++typed_;
    return reason;
  }
  void KeyDone() override { desktop_.Typer().KeyDone(); }
  Reason End() override {
    Log("end");
    return desktop_.Typer().End();
  }

  // The end of the program as the row requests it.
  bool EndRequested() { return (row_.endAt && typed_ >= *row_.endAt) || (row_.endAtTime && Now() >= *row_.endAtTime); }
  // Lets go of the hand if it is still down.
  void LetGo() {
    if (down_) desktop_.Hold(false, TypedSoFar());
    down_ = false;
  }
  const std::string& Logged() const { return log_; }
  std::size_t Typed() const { return typed_; }

 private:
  std::uint32_t Now() { return clock_.TickCount() - start_; }
  std::string TypedSoFar() const { return std::string("abcdef").substr(0, typed_); }
  void Log(const std::string& entry) { log_ += log_.empty() ? entry : " " + entry; }
  void PlayHand() {
    if (!row_.held) return;
    if (!pressed_ && boundary_ >= row_.held->atKey) {
      pressed_ = true;
      pressedAt_ = Now();
      desktop_.Hold(down_ = true, TypedSoFar());
    }
    if (down_ && row_.held->forMs != kForever && Now() - pressedAt_ >= row_.held->forMs) LetGo();
  }

  TimelineDesktop& desktop_;
  const SendTimeline& row_;
  Clock& clock_;
  bool timed_;
  std::uint32_t start_;
  std::vector<KeyStroke> strokes_;
  std::vector<PlannedKey> keys_;
  std::string log_;
  std::size_t boundary_ = 0;
  std::size_t typed_ = 0;
  bool pressed_ = false;
  bool down_ = false;
  std::uint32_t pressedAt_ = 0;
};

// The log without the fake's times.
inline std::string WithoutTimes(const std::string& log) {
  std::string plain;
  bool skipping = false;
  for (char c : log) {
    if (c == '@') skipping = true;
    if (c == ' ') skipping = false;
    if (!skipping) plain += c;
  }
  return plain;
}

// Runs one row against the desktop: what reached the typer, how the send
// ended, and (on a real desktop) that exactly the typed keys arrived, without
// the user's Shift, and nothing was left down. `timed`: the clock is the
// test's, and the log's times are checked too.
inline void RunSendTimeline(TimelineDesktop& desktop, const SendTimeline& row, Clock& clock, Pause& pause,
                            bool timed) {
  desktop.StartRow();
  // Where the desktop keeps the hand off the keys, a row types as if nothing were held.
  const bool waits = !desktop.KeepsUserModifiersOff() && row.held;
  ScriptedTyper typer(desktop, row, clock, timed);
  SendDriver driver(clock, pause, kHeldModifierWait, [&] { return typer.EndRequested(); });
  std::vector<KeyStroke> strokes;
  for (const char32_t* c = kText; *c != U'\0'; ++c) strokes.push_back(KeyStroke::Char(*c));
  const SendResult result = driver.Send(typer, strokes);
  typer.LetGo();

  std::string log = row.log;
  std::string reason = row.reason;
  if (!waits && row.held) {
    log = row.endAt || row.failAt ? log : "begin a b c d e f end";
    reason = row.failAt ? reason : "";
  }
  if (reason.rfind("HELD ", 0) == 0) reason = JapaneseText(HeldModifierReason(KeyStroke::Char(static_cast<char32_t>(reason.back()))));
  EXPECT_EQ(timed ? typer.Logged() : WithoutTimes(typer.Logged()), timed ? log : WithoutTimes(log));
  EXPECT_EQ(result.ok, reason.empty());
  EXPECT_EQ(JapaneseText(result.reason), reason);
  const std::string expected = std::string("abcdef").substr(0, typer.Typed());
  static_assert(sizeof kText / sizeof kText[0] == 7, "the text is \"abcdef\"");
  EXPECT_EQ(desktop.Received(expected), expected) << "not exactly the typed keys, or the user's Shift reached them";
  EXPECT_FALSE(desktop.AnyKeyDown()) << "a key was left down";
}

}  // namespace brellix::send_timelines
