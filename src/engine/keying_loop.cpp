#include "engine/keying_loop.h"

#include "engine/key_sequence.h"
#include "engine/translation.h"

namespace brellix {
namespace {

// A negative pause setting cannot be slept; such a pass only yields.
constexpr std::uint32_t kPauseForNegativeWait = 0;
// What the end switch types when pressed again with nothing pending.
constexpr char kEndSwitchSpace[] = " ";


// The settings' times are signed 16-bit; a negative one counts as 0 ms so that
// comparing it with an unsigned elapsed time cannot turn it into a huge limit.
std::uint32_t Milliseconds(std::int16_t setting) {
  return setting < 0 ? 0u : static_cast<std::uint32_t>(setting);
}

SignLimits SettingsLimits(const Settings& settings) {
  return {Milliseconds(settings.TooLength), Milliseconds(settings.CharGap)};
}

// The settings' rule, their limits read at every judgement; or, with adaptive
// timing on, the user's own, learned afresh from the times in force.
SignClassifier ClassifierFor(const modMorse& data) {
  return SignClassifier::For(data.extras.AdaptiveTiming, [&data] { return SettingsLimits(data.settings); });
}

// The feedback of a loop that was given none.
KeyingFeedback kNoFeedback;

}  // namespace

KeyingLoop::KeyingLoop(modMorse& data, KeyingWindow& window, KeyingFacilities facilities, KeyingFeedback* feedback)
    : data_(data),
      window_(window),
      io_(facilities),
      feedback_(feedback != nullptr ? *feedback : kNoFeedback),
      clock_(facilities.clock),
      classifier_(ClassifierFor(data)),
      mode_(StyleSettingsOf(data.extras)),
      keyer_(mode_) {}

void KeyingLoop::Start() {
  window_.SetRunning(true);
  inputPressed_ = false;
  inputEnabled_ = true;
  timeMark_ = 0;
  extendedPressed_ = false;
  keySequence_.clear();
  ResetKeyingMode(data_);
  silentSinceSign_ = false;
  previous_ = KeySample{};
  chord_ = false;
  judged_ = false;
  classifier_ = ClassifierFor(data_);
  mode_ = StyleSettingsOf(data_.extras);
  keyer_ = SwitchKeyer(mode_);
  endPressed_ = endAfterPress_ = spaceArmed_ = false;
  window_.UpdateStateIcon(inputEnabled_);
  feedback_.KeyingStarts();
}

void KeyingLoop::Pass() {
  const KeySample sample = io_.sampler.Sample();
  if (sample.edges.timed()) {
    JudgeTimed(sample);
  } else {
    if (keyer_.NextBoundary()) PlayBoundariesBefore(clock_.Fresh(), sample);
    clock_.Release();
    Judge(sample, sample);
  }
  io_.pump.PumpEvents();
  const std::int16_t wait = data_.settings.Wait;
  const std::uint32_t pause = wait < 0 ? kPauseForNegativeWait : static_cast<std::uint32_t>(wait);
  // The paddle's elements keep their lengths: the pass wakes at the next boundary, never later than Wait.
  io_.pause.Sleep(PauseUntilBoundary(keyer_, clock_, pause));
}

void KeyingLoop::PlayBoundariesBefore(std::uint32_t at, const KeySample& atSample) {
  ForEachBoundaryBefore(keyer_, at, clock_, [&] {
    // The same state again: a key typed was told once, with the state that came with it.
    KeySample held = previous_;
    held.otherKey = false;
    Judge(held, atSample);
  });
}

void KeyingLoop::JudgeTimed(const KeySample& sample) {
  const std::uint32_t now = clock_.Fresh();
  ForEachEdge(previous_, sample, [&](const KeySample& before, const KeySample& after, const SourceEdge& edge) {
    const std::uint32_t at = EdgeTime(now, edge, MarkSoFar());
    PlayBoundariesBefore(at, sample);
    clock_.Hold(at);
    // The silence that this press ends is judged at its end, before the press.
    const bool pressBegins = !inputPressed_ && !extendedPressed_ &&
                             (RoleDown(after, kRoleInput) || RoleDown(after, kRoleExtended));
    if (pressBegins) Judge(before, sample);
    Judge(after, sample);
  });
  const std::uint32_t at = EdgeTime(now, SourceEdge{}, MarkSoFar());
  PlayBoundariesBefore(at, sample);
  clock_.Hold(at);
  Judge(sample, sample);
  clock_.Release();
}

std::optional<std::uint32_t> KeyingLoop::MarkSoFar() const {
  // The mark of 0 a run starts with is no decision.
  if (!judged_) return std::nullopt;
  // A paddle boundary played is a decision as well.
  return LaterDecision(timeMark_, keyer_);
}

void KeyingLoop::Judge(const KeySample& sample, const KeySample& atSample) {
  const bool typing = sample.otherKey || NoRoleSourceWentDown(sample);
  const KeySample before = previous_;
  previous_ = sample;
  // What the user typed or clicked, in a chord or not, lies after the kana
  // typed last: a mark must not rub it out.
  if (typing) ForgetKanaBefore(data_);
  if (UsesSwitches(mode_)) {
    atSample_ = &atSample;
    typing_ = typing;
    keyer_.Judge(sample, clock_.TickCount(), *this);
    MaskSwitchPresses(before, sample, atSample);
  }
  // With the switches keying, a press of them is the Input role's press.
  const bool inputDown = SwitchesKey(mode_) ? keyer_.Busy() : RoleDown(sample, kRoleInput);
  const bool extendedDown = RoleDown(sample, kRoleExtended);

  if (inputDown || extendedDown) {
    if (!inputPressed_ && !extendedPressed_) PressSpanBegins();
    // A key typed in the span, even in its first or its last pass, makes it a chord.
    if (typing && !chord_) feedback_.PressEnds();  // a chord sounds nothing
    chord_ = chord_ || typing;
  }
  if (inputDown) {
    if (!inputPressed_) InputPressBegins(sample, atSample);
    // An Input press drops any Extended press and the control code being keyed.
    extendedPressed_ = false;
    window_.SetKeyCaption("");
  } else if (extendedDown) {
    if (!extendedPressed_) {
      extendedPressed_ = true;
      timeMark_ = clock_.TickCount();
      PressBegins(true);
      MaskModifierPress(sample, atSample, kRoleExtended);
    }
    inputPressed_ = false;
    window_.SetCodeCaption("");
  } else if ((inputPressed_ || extendedPressed_) && (chord_ || typing)) {
    ChordEnds();
  } else if (inputPressed_) {
    inputPressed_ = false;
    if (SwitchesKey(mode_)) {
      SwitchPressEnds();
    } else {
      window_.SetCodeCaption(SignedCaption(window_.CodeCaption()));
      SignEnds();
    }
    extendedPressed_ = false;
  } else if (extendedPressed_) {
    extendedPressed_ = false;
    window_.SetKeyCaption(SignedCaption(window_.KeyCaption()));
    SignEnds();
  } else if (PendingCodeEnds()) {
    FinishPendingCode();
    // Taken after the send and any message box, so the gap starts afresh.
    timeMark_ = clock_.Fresh();
    extendedPressed_ = false;
  } else {
    io_.sender.Idle();
  }
  // The end switch ends the code at its press; a press being timed has its sign first.
  if (endPressed_) {
    endPressed_ = false;
    endAfterPress_ = true;
  }
  if (endAfterPress_ && !PressTimedByLength()) {
    endAfterPress_ = false;
    EndSwitchActs();
  }
  judged_ = true;
}

void KeyingLoop::InputPressBegins(const KeySample& sample, const KeySample& atSample) {
  inputPressed_ = true;
  timeMark_ = clock_.TickCount();
  // The switches' tone follows their presses and the paddle's elements, not the span.
  PressBegins(!SwitchesKey(mode_));
  if (!SwitchesKey(mode_)) MaskModifierPress(sample, atSample, kRoleInput);
}

void KeyingLoop::MaskSwitchPresses(const KeySample& before, const KeySample& sample, const KeySample& atSample) {
  for (const KeySwitch key : {mode_.end, mode_.ton, mode_.too}) {
    if (key != mode_.end && !SwitchesKey(mode_)) continue;
    if (IsModifierSwitch(key) && SwitchDown(sample, key) && !SwitchDown(before, key) && SwitchDown(atSample, key)) {
      io_.sender.MaskModifierPress();
    }
  }
}

void KeyingLoop::SwitchPressEnds() {
  // Two switches end the letter after the gap, which adaptive timing learns from
  // the silences before presses that were keyed; the paddle's gap is its own.
  if (spanSilence_ && mode_.style == KeyingStyle::TwoSwitches) classifier_.Silence(*spanSilence_);
  spanSilence_.reset();
  timeMark_ = releaseMark_ = clock_.TickCount();
  silentSinceSign_ = true;
}

bool KeyingLoop::PendingCodeEnds() {
  const std::uint32_t now = clock_.TickCount();
  // Unsigned subtraction is modulo 2^32, so the wrap of the tick count is harmless.
  const std::uint32_t silence = now - timeMark_;
  if (SwitchesKey(mode_) && !window_.CodeCaption().empty()) return keyer_.EndsLetter(now, silence, classifier_);
  return classifier_.EndsCode(silence);
}

bool KeyingLoop::PressTimedByLength() const { return extendedPressed_ || (inputPressed_ && !SwitchesKey(mode_)); }

void KeyingLoop::EndSwitchActs() {
  if (!window_.CodeCaption().empty() || !window_.KeyCaption().empty()) {
    FinishPendingCode();
  } else if (spaceArmed_) {
    io_.messages.Dismiss();
    LetterCue cue = inputEnabled_ ? LetterCue::Sent : LetterCue::NotSent;
    if (inputEnabled_ && !Send(kEndSwitchSpace)) cue = LetterCue::NothingMatched;
    // A mark keyed next has no kana before it to join.
    ForgetKanaBefore(data_);
    feedback_.CodeFinished(cue);
  }
  spaceArmed_ = true;
  // The silence since the last sign ended a letter: it teaches nothing.
  silentSinceSign_ = false;
  if (inputPressed_) {
    // Within a span of the switches: a chord gives back the captions as they are now.
    before_.codeCaption = window_.CodeCaption();
    before_.keyCaption = window_.KeyCaption();
  } else {
    timeMark_ = clock_.Fresh();
  }
}

void KeyingLoop::SignBegins(std::string_view sign) {
  if (!inputPressed_) {
    // The silence this press ends is judged at its start: a code it ended is finished first.
    if (!extendedPressed_ && PendingCodeEnds()) FinishPendingCode();
    if (!extendedPressed_) PressSpanBegins();
    chord_ = chord_ || typing_;
    InputPressBegins(*atSample_, *atSample_);
    // An Input press drops any Extended press and the control code being keyed.
    extendedPressed_ = false;
    window_.SetKeyCaption("");
  }
  window_.SetCodeCaption(window_.CodeCaption() + std::string(sign));
  spaceArmed_ = false;
}

void KeyingLoop::ToneBegins() {
  if (!chord_) feedback_.PressBegins();
}

void KeyingLoop::ToneEnds() {
  if (!chord_) feedback_.PressEnds();
}

void KeyingLoop::EndPressed() { endPressed_ = true; }

void KeyingLoop::Run() {
  Start();
  while (window_.Running()) Pass();
  // Wabun mode lasts until SN or the end of keying.
  ResetKeyingMode(data_);
  if (classifier_.IsAdaptive()) {
    // The user's own speed is kept: the next run, and the options dialog, start from it.
    const SignLimits learned = classifier_.InForce();
    data_.settings.TooLength = static_cast<std::int16_t>(learned.tooLength);
    data_.settings.CharGap = static_cast<std::int16_t>(learned.charGap);
  }
  // However the loop ended (stop, unload, a failed send), the sender gives back
  // what it holds and the sampler stops watching the sources.
  io_.sender.KeyingStopped();
  io_.sampler.SamplingStopped();
  feedback_.KeyingStops();
}

bool KeyingLoop::RoleDown(const KeySample& sample, std::int32_t role) const {
  // A side that a switch takes keys for the switch alone.
  const Settings& settings = data_.settings;
  const auto down = [&](KeySource source) { return FreeSourceDown(sample, source, mode_); };
  return (down(KeySource::Ctrl) && settings.CtrlRole == role) || (down(KeySource::Shift) && settings.ShiftRole == role) ||
         (down(KeySource::Click) && settings.ClickRole == role);
}

bool KeyingLoop::NoRoleSourceWentDown(const KeySample& sample) const {
  const Settings& settings = data_.settings;
  // With the switches keying, the Input role keys nothing by length.
  const auto wentDown = [&](KeySource source, std::int32_t role) {
    const bool keys = role == kRoleExtended || (role == kRoleInput && !SwitchesKey(mode_));
    return !keys && FreeSourceDown(sample, source, mode_) && !FreeSourceDown(previous_, source, mode_);
  };
  return wentDown(KeySource::Ctrl, settings.CtrlRole) || wentDown(KeySource::Shift, settings.ShiftRole) ||
         wentDown(KeySource::Click, settings.ClickRole);
}

std::uint32_t KeyingLoop::Elapsed() {
  // Unsigned subtraction is modulo 2^32, so the wrap of the tick count is harmless.
  return clock_.TickCount() - timeMark_;
}

void KeyingLoop::PressSpanBegins() {
  before_ = {window_.CodeCaption(), window_.KeyCaption(), timeMark_, releaseMark_, silentSinceSign_};
  spanStart_.reset();
  spanSilence_.reset();
  chord_ = false;
}

void KeyingLoop::PressBegins(bool tone) {
  // Only a silence that followed a sign is the user's own; the first press of a
  // run, or one that takes over a dropped press, has none. It is learned once
  // the press is known to be keyed, not typed.
  if (silentSinceSign_) spanSilence_ = timeMark_ - releaseMark_;
  silentSinceSign_ = false;
  if (!spanStart_) spanStart_ = timeMark_;
  if (tone && !chord_) feedback_.PressBegins();
}

void KeyingLoop::MaskModifierPress(const KeySample& sample, const KeySample& atSample, std::int32_t role) {
  // An input method takes a bare tap of Shift or Ctrl as a switch of its mode;
  // the button needs no mask, nor a key let go again before the sample.
  const Settings& settings = data_.settings;
  if ((sample.shift && atSample.shift && settings.ShiftRole == role) ||
      (sample.ctrl && atSample.ctrl && settings.CtrlRole == role)) {
    io_.sender.MaskModifierPress();
  }
}

void KeyingLoop::SignEnds() {
  // The silence after a sign starts here; the next press teaches the classifier with it.
  timeMark_ = releaseMark_ = clock_.TickCount();
  silentSinceSign_ = true;
  feedback_.PressEnds();
}

void KeyingLoop::ChordEnds() {
  feedback_.PressEnds();
  inputPressed_ = false;
  extendedPressed_ = false;
  window_.SetCodeCaption(before_.codeCaption);
  window_.SetKeyCaption(before_.keyCaption);
  // The time the chord took is cut out of the silence it interrupted: the
  // silence goes on from where it stood when the chord began, so the code being
  // keyed neither ends during the chord nor loses the part of its gap before it.
  const std::uint32_t chordLength = clock_.TickCount() - spanStart_.value_or(timeMark_);
  timeMark_ = before_.timeMark + chordLength;
  releaseMark_ = before_.releaseMark + chordLength;
  silentSinceSign_ = before_.silentSinceSign;
}

std::string KeyingLoop::SignedCaption(const std::string& caption) {
  if (spanSilence_) classifier_.Silence(*spanSilence_);
  spanSilence_.reset();
  return caption + std::string(classifier_.Press(Elapsed()));
}

void KeyingLoop::FinishPendingCode() {
  const std::string code = window_.CodeCaption();
  if (!code.empty()) {
    // The next code takes the message of a failed send away.
    io_.messages.Dismiss();
    // Translated even while sending is off, so armed one-shot modifiers are used up.
    keySequence_ = TranslateCode(data_, code);
    window_.SetCodeCaption("");
    const bool matched = !keySequence_.empty() || IsModeSwitchCode(code);
    LetterCue cue = !matched ? LetterCue::NothingMatched : inputEnabled_ ? LetterCue::Sent : LetterCue::NotSent;
    if (inputEnabled_ && !Send(keySequence_)) cue = LetterCue::NothingMatched;
    feedback_.CodeFinished(cue);
    return;
  }

  const std::string controlCode = window_.KeyCaption();
  if (!controlCode.empty()) {
    io_.messages.Dismiss();
    const std::int16_t request = ApplyControlCode(data_, controlCode);
    window_.SetKeyCaption("");
    feedback_.CodeFinished(IsControlCode(controlCode) ? LetterCue::Sent : LetterCue::NothingMatched);
    if (request == kSendingOnOffRequest) {
      inputEnabled_ = !inputEnabled_;
      window_.UpdateStateIcon(inputEnabled_);
    }
  }
}

bool KeyingLoop::Send(const std::string& keySequence) {
  const SendResult sent = SendKeys(io_.sender, keySequence);
  // The keys just typed are the program's own; a press begun meanwhile is no chord for them.
  io_.sampler.SenderTyped();
  // Told without a box to answer, and keying goes on: the next codes are typed.
  if (!sent.ok) {
    // Nothing of it was typed: a mark keyed next has no kana to join.
    ForgetKanaBefore(data_);
    // %1 the key sequence, %2 why it failed.
    io_.messages.Show(BRELLIX_REASON("brellix::Reason", "ｴﾗｰ"),
                      BRELLIX_REASON("brellix::Reason", "SendKeys に失敗しました。\r\nString = %1\r\n%2")
                          .With(keySequence)
                          .With(sent.reason));
    return false;
  }
  if (!keySequence.empty()) feedback_.Typed(keySequence);
  return true;
}

void RunKeyingLoop(modMorse& data, KeyingWindow& window, KeyingFacilities facilities, KeyingFeedback* feedback) {
  KeyingLoop(data, window, facilities, feedback).Run();
}

}  // namespace brellix
