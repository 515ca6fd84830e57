#pragma once
// The options dialog's interval test: presses on any of the three key sources are
// shown as tons and toos, and a gap before a press as a blank, measured against
// the two times the dialog shows at that moment. Built like the keying loop:
// start steps, then passes while the window's flag holds. The keying loop's
// classifier judges the presses and gaps, so with adaptive timing the test
// follows the user as keying would. In every keying mode it shows what the
// loop would key: the switches' signs as the mode makes them (keying_modes.h),
// the other sources' presses by length, and a blank where the letter ends.

#include <cstdint>
#include <string>

#include "engine/keying_modes.h"
#include "engine/sign_classifier.h"
#include "engine/timed_edges.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/key_state.h"

namespace brellix {

// The interval test pauses this long between passes, whatever Wait is.
inline constexpr std::uint32_t kIntervalTestPauseMs = 10;

// What the test needs of the options dialog.
class IntervalTestWindow {
 public:
  virtual ~IntervalTestWindow() = default;
  // True while the test is to go on; tested before every pass.
  virtual bool TestRunning() const = 0;
  // Sets the flag that keeps the test going.
  virtual void SetTestRunning(bool running) = 0;
  // The text of txtTestSymbol: the signs and blanks shown so far.
  virtual std::string TestSymbolText() const = 0;
  // Replaces the text of txtTestSymbol.
  virtual void SetTestSymbolText(const std::string& text) = 0;
  // The number txtToo shows now: the longest press, ms, that is a ton.
  virtual std::uint32_t ShownTooLength() const = 0;
  // The number txtChar shows now: the longest pause, ms, that adds no blank.
  virtual std::uint32_t ShownCharGap() const = 0;
  // True when the test is to follow the user's own speed, read at its start.
  virtual bool AdaptiveShown() const { return false; }
  // Shows the limits an adaptive test judges by, after each thing it learns.
  virtual void ShowLimitsInForce(const SignLimits& /*limits*/) {}
  // The keying mode and its switches as the dialog shows them, read at the test's start.
  virtual StyleSettings StyleShown() const { return {}; }
};

// The outside facilities one run of the test uses.
struct IntervalTestFacilities {
  KeyStateSampler& sampler;
  Clock& clock;
  Pause& pause;
  EventPump& pump;
};

class IntervalTest : private SwitchEvents {
 public:
  IntervalTest(IntervalTestWindow& window, IntervalTestFacilities facilities);

  // The start steps: the flag on, no press, time mark 0; the shown signs stay.
  void Start();
  // One pass: sample, mark a press's start or end, pump events, pause 10 ms.
  // Where the sample tells the edges since the last pass with their times,
  // each is judged at its own time first.
  void Pass();
  // Start, then passes while the window's flag is true.
  void Run();

 private:
  // Shows what an adaptive classifier has just learned.
  void ShowLearned();
  // Marks a press's start or end in one state of the sources: the sample's, or one an edge left.
  void Judge(const KeySample& sample);
  // The mark the last press's start or end left, before which no edge is judged; none at the start.
  std::optional<std::uint32_t> MarkSoFar() const;
  // Judges the state last judged again at each paddle boundary before `at`, at the boundary's time.
  void PlayBoundariesBefore(std::uint32_t at);
  // A blank, when the silence before a sign, or the end switch, ended the letter.
  void ShowGapBefore(bool letterEnded);
  // SwitchEvents: the switches' signs are shown as they begin.
  void SignBegins(std::string_view sign) override;
  void ToneBegins() override {}
  void ToneEnds() override {}
  void EndPressed() override { endPressed_ = true; }

  IntervalTestWindow& window_;
  StepClock clock_;  // the test's clock, held at an edge's time while it is judged
  IntervalTestFacilities io_;  // with clock_ for the clock
  KeySample previous_;  // the last state judged
  bool judged_ = false;
  bool pressed_ = false;
  bool released_ = false;  // a press has ended in this run: the silence since is the user's
  std::uint32_t timeMark_ = 0;
  SignClassifier classifier_;
  StyleSettings mode_;
  SwitchKeyer keyer_;
  bool switchesBusy_ = false;  // the switches' span of signs is under way
  bool endPressed_ = false;    // the end switch ended the letter: the next sign comes after a blank
};

// Runs the interval test until the window's flag is cleared.
void RunIntervalTest(IntervalTestWindow& window, IntervalTestFacilities facilities);

}  // namespace brellix
