#pragma once
// What the keying loop tells of the user's keying as it happens, so that it can
// be heard (a sidetone, a cue at the end of a letter) and seen (the line of what
// was typed). The base tells nothing: keying without feedback.

#include <functional>
#include <string>

#include "engine/typed_line.h"
#include "platform/passing_messages.h"
#include "platform/tone_player.h"
#include "store/extra_settings.h"

namespace brellix {

class KeyingFeedback {
 public:
  virtual ~KeyingFeedback() = default;
  // A keying run starts.
  virtual void KeyingStarts() {}
  // A press of a source with a role began: the first pass that sees it down.
  virtual void PressBegins() {}
  // The press ended: its sign was appended, or the span turned out to be typing.
  virtual void PressEnds() {}
  // A code was finished, and this is what it did.
  virtual void CodeFinished(LetterCue /*cue*/) {}
  // A send typed the key sequence.
  virtual void Typed(const std::string& /*keySequence*/) {}
  // The keying run has ended, however it ended.
  virtual void KeyingStops() {}
};

// The feedback the user chose in brellix.ini: the sidetone and the cues through
// a tone player, the typed line handed to the windows. The settings are read at
// every event, so a change takes effect at once; the player is opened only for
// a run that starts with a sound on.
class ChosenFeedback final : public KeyingFeedback {
 public:
  // `player` may be null: no sound on this platform. `lineChanged` gets the typed
  // line after each send while TypedLine is on.
  ChosenFeedback(const ExtraSettings& settings, TonePlayer* player, PassingMessages& messages,
                 std::function<void(const std::string&)> lineChanged);

  void KeyingStarts() override;
  void PressBegins() override;
  void PressEnds() override;
  void CodeFinished(LetterCue cue) override;
  void Typed(const std::string& keySequence) override;
  void KeyingStops() override;

  // The line of what was typed; empty while TypedLine is off.
  std::string Line() const;
  // Whether the stream is open for the run.
  bool SoundOpen() const { return open_; }

 private:
  const ExtraSettings& settings_;
  TonePlayer* player_;
  PassingMessages& messages_;
  std::function<void(const std::string&)> lineChanged_;
  TypedLine line_;
  bool open_ = false;
  bool sounding_ = false;
  bool failureTold_ = false;  // the note of no sound is given once a program run
};

}  // namespace brellix
