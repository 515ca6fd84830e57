#pragma once
// The keying loop: polls the key sources, times presses into tons and toos,
// finishes codes after the character gap, and sends or applies them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/keying_feedback.h"
#include "engine/keying_modes.h"
#include "engine/morse_data.h"
#include "engine/sign_classifier.h"
#include "engine/timed_edges.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/key_sender.h"
#include "platform/key_state.h"
#include "platform/modal_boxes.h"
#include "platform/passing_messages.h"

namespace brellix {

// What the loop needs of the main window. The two captions are the only
// buffers of the codes being keyed.
class KeyingWindow {
 public:
  virtual ~KeyingWindow() = default;
  // True while keying is to go on; tested before every pass.
  virtual bool Running() const = 0;
  // Sets the flag that keeps the loop going.
  virtual void SetRunning(bool running) = 0;
  // The caption of lblCode: the character code being keyed.
  virtual std::string CodeCaption() const = 0;
  // Replaces the caption of lblCode.
  virtual void SetCodeCaption(const std::string& caption) = 0;
  // The caption of lblKey: the control code being keyed.
  virtual std::string KeyCaption() const = 0;
  // Replaces the caption of lblKey.
  virtual void SetKeyCaption(const std::string& caption) = 0;
  // Shows sending on or off in the window's icon and the notification-area icon.
  virtual void UpdateStateIcon(bool enabled) = 0;
};

// The outside facilities one run of the loop uses.
struct KeyingFacilities {
  KeyStateSampler& sampler;
  Clock& clock;
  Pause& pause;
  EventPump& pump;
  KeySender& sender;
  ModalBoxes& boxes;
  // A failed send is told here: a box waiting for OK would lock out a user on one switch.
  PassingMessages& messages;
};

// In every mode but by length, the ton and too switches key the Input role
// (see keying_modes.h); the end switch ends the pending code in any mode.
class KeyingLoop : private SwitchEvents {
 public:
  // `feedback` hears of presses, finished codes and sends; none: nothing is told.
  KeyingLoop(modMorse& data, KeyingWindow& window, KeyingFacilities facilities, KeyingFeedback* feedback = nullptr);

  // The start steps: Running on, fresh loop state, the icons show sending on.
  void Start();
  // One pass: sample, time or finish, pump events, pause. Where the sample
  // tells the edges since the last pass with their times, each is judged at
  // its own time first, and the silence before a press at the press's start.
  void Pass();
  // Start, then passes while the window's Running flag is true. With adaptive
  // timing, the limits learned become TooLength and CharGap once it ends.
  void Run();

  // Whether finished character codes are typed; toggled by the on/off control code.
  bool InputEnabled() const { return inputEnabled_; }
  // Whether a press of an Input-role or an Extended-role source is being timed.
  bool InputPressed() const { return inputPressed_; }
  bool ExtendedPressed() const { return extendedPressed_; }
  // The reading the current press or silence is measured from.
  std::uint32_t TimeMark() const { return timeMark_; }
  // The last result of TranslateCode.
  const std::string& KeySequence() const { return keySequence_; }
  // The limits presses and silences are judged by now.
  SignLimits LimitsInForce() const { return classifier_.InForce(); }

 private:
  // Judges one state of the sources: the sample's, or one an edge left.
  // `atSample` is the sample itself, what is still held when it was taken.
  void Judge(const KeySample& sample, const KeySample& atSample);
  // Judges the edges a timed sample tells, each at its time, then the sample.
  void JudgeTimed(const KeySample& sample);
  // The mark the loop's last decision left, before which no edge is judged; none at the start of a run.
  std::optional<std::uint32_t> MarkSoFar() const;
  bool RoleDown(const KeySample& sample, std::int32_t role) const;
  // A source without a keying role (Shift for Shift+click) went down since the last pass.
  bool NoRoleSourceWentDown(const KeySample& sample) const;
  // Milliseconds since TimeMark, from a fresh clock reading.
  std::uint32_t Elapsed();
  // Judges the state last judged again at each paddle boundary before `at`, at the boundary's time.
  void PlayBoundariesBefore(std::uint32_t at, const KeySample& atSample);
  // An Input press begins: timed by length, or the switches' span of signs.
  void InputPressBegins(const KeySample& sample, const KeySample& atSample);
  // The sender masks each press of a Ctrl or Shift switch still held at the sample.
  void MaskSwitchPresses(const KeySample& before, const KeySample& sample, const KeySample& atSample);
  // The switches are all idle again: the silence after their last sign begins.
  void SwitchPressEnds();
  // Whether the silence so far ends the pending code.
  bool PendingCodeEnds();
  // A press is being timed by its length: its sign is not known yet.
  bool PressTimedByLength() const;
  // The end switch's press: ends the pending code, or, right after another, types a space.
  void EndSwitchActs();
  // Types the key sequence; a failure is told without a box to answer. True when it was typed.
  bool Send(const std::string& keySequence);
  // SwitchEvents: what the switches did, in the state being judged.
  void SignBegins(std::string_view sign) override;
  void ToneBegins() override;
  void ToneEnds() override;
  void EndPressed() override;
  // The sources leave the idle state: what a chord would give back is kept.
  void PressSpanBegins();
  // Starts timing a press: the silence before it is kept to teach the classifier;
  // with `tone`, the feedback hears that it began.
  void PressBegins(bool tone);
  // The sender masks a press of a Shift or Ctrl source in the role that has
  // just begun and is still held at the sample.
  void MaskModifierPress(const KeySample& sample, const KeySample& atSample, std::int32_t role);
  // A sign was appended: the silence after it begins.
  void SignEnds();
  // The sources are all up after a span in which the user typed another key:
  // no sign, the captions and the silence as they were before it.
  void ChordEnds();
  // Appends the sign of the press that ended to the caption.
  std::string SignedCaption(const std::string& caption);
  void FinishPendingCode();

  modMorse& data_;
  KeyingWindow& window_;
  KeyingFacilities io_;
  KeyingFeedback& feedback_;
  StepClock clock_;  // io_.clock, held at an edge's time while it is judged
  bool judged_ = false;  // a state has been judged in this run
  bool inputEnabled_ = true;
  bool inputPressed_ = false;
  bool extendedPressed_ = false;
  std::uint32_t timeMark_ = 0;
  std::string keySequence_;
  SignClassifier classifier_;
  // The reading after the last sign, while no press has begun since.
  std::uint32_t releaseMark_ = 0;
  bool silentSinceSign_ = false;

  // A span runs from the first pass with a source of either role down to the
  // first with none; when another key went down in it, it was typing (Shift for
  // a capital, Ctrl+S), not keying, and it leaves no trace.
  struct BeforeSpan {
    std::string codeCaption;
    std::string keyCaption;
    std::uint32_t timeMark = 0;
    std::uint32_t releaseMark = 0;
    bool silentSinceSign = false;
  };
  BeforeSpan before_;
  std::optional<std::uint32_t> spanStart_;    // the reading of the span's first press
  std::optional<std::uint32_t> spanSilence_;  // the silence before it, learned if it is keyed
  bool chord_ = false;
  KeySample previous_;  // the last state judged

  StyleSettings mode_;
  SwitchKeyer keyer_;
  // The state being judged, for the switches' events.
  const KeySample* atSample_ = nullptr;
  bool typing_ = false;
  bool endPressed_ = false;     // the end switch went down in the state being judged
  bool endAfterPress_ = false;  // and acts once the press being timed has its sign
  bool spaceArmed_ = false;     // the end switch was pressed last, with no sign since
};

// Runs the keying loop until the window's Running flag is cleared.
void RunKeyingLoop(modMorse& data, KeyingWindow& window, KeyingFacilities facilities,
                   KeyingFeedback* feedback = nullptr);

}  // namespace brellix
