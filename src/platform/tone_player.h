#pragma once
// The sound of keying: a sidetone while a keying source is down, and a short
// cue when a code is finished. One player a desktop family, over its sound
// system; all of them sound alike, since the sound itself is ToneSynth's.

#include <cstdint>

#include "platform/reason.h"

namespace brellix {

// What a finished code did, each with a sound of its own.
enum class LetterCue : std::uint8_t {
  Sent,           // translated and typed
  NotSent,        // translated while sending is off
  NothingMatched  // the code typed nothing
};

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  // Opens the sound stream for a keying run; the reason when there is no sound
  // server or device, and the player then stays silent until the next Open.
  virtual Reason Open() = 0;
  // Starts the sidetone, rising over a few milliseconds; pitch in Hz, volume 0..100.
  virtual void ToneOn(std::uint16_t pitch, std::uint8_t volume) = 0;
  // Ends the sidetone, falling over a few milliseconds.
  virtual void ToneOff() = 0;
  // Plays the cue of a finished code beside whatever sounds.
  virtual void Cue(LetterCue cue, std::uint8_t volume) = 0;
  // Closes the stream at the end of a keying run; the player is silent until the next Open.
  virtual void Close() = 0;
};

}  // namespace brellix
