#include "engine/keying_feedback.h"

#include "engine/key_sequence.h"

namespace brellix {

ChosenFeedback::ChosenFeedback(const ExtraSettings& settings, TonePlayer* player, PassingMessages& messages,
                               std::function<void(const std::string&)> lineChanged)
    : settings_(settings), player_(player), messages_(messages), lineChanged_(std::move(lineChanged)) {}

void ChosenFeedback::KeyingStarts() {
  sounding_ = false;
  // A user who never turns a sound on never has a stream on the sound server.
  if (player_ == nullptr || !(settings_.Sidetone || settings_.LetterSound)) return;
  const Reason failure = player_->Open();
  open_ = failure.empty();
  if (open_ || failureTold_) return;
  // Keying goes on without sound; a box to answer would stop a user on one switch.
  failureTold_ = true;
  messages_.Show(BRELLIX_REASON("brellix::Reason", "音"),
                 BRELLIX_REASON("brellix::Reason", "音を出せません。音なしで入力を続けます。\r\n%1").With(failure));
}

void ChosenFeedback::PressBegins() {
  if (!open_ || sounding_ || !settings_.Sidetone) return;
  player_->ToneOn(settings_.SidetonePitch, settings_.SidetoneVolume);
  sounding_ = true;
}

void ChosenFeedback::PressEnds() {
  if (!sounding_) return;
  player_->ToneOff();
  sounding_ = false;
}

void ChosenFeedback::CodeFinished(LetterCue cue) {
  if (open_ && settings_.LetterSound) player_->Cue(cue, settings_.SidetoneVolume);
}

void ChosenFeedback::Typed(const std::string& keySequence) {
  if (!settings_.TypedLine) {
    line_.Clear();
    return;
  }
  line_.Add(ParseKeySequence(keySequence).strokes);
  if (lineChanged_) lineChanged_(line_.Text());
}

void ChosenFeedback::KeyingStops() {
  PressEnds();
  if (open_) player_->Close();
  open_ = false;
}

std::string ChosenFeedback::Line() const { return settings_.TypedLine ? line_.Text() : std::string(); }

}  // namespace brellix
