#pragma once
// The samples of the sidetone and the letter cues, for every sound system alike:
// signed 16-bit mono at a rate of the player's choosing. Tone and cues are sines
// that rise and fall along a raised cosine, so no edge clicks. The control calls
// come from the keying thread, Render from the sound system's, so both take a lock.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/tone_player.h"

namespace brellix {

// How long the sidetone takes to rise to its volume and to fall to silence.
inline constexpr double kToneRampMilliseconds = 4.0;
// The loudest sample at volume 100, leaving room for a cue beside the tone.
inline constexpr double kToneFullScale = 0.45 * 32767.0;

// One cue's sound: a sine of this pitch and length.
struct CueSound {
  double pitch = 0;         // Hz
  double milliseconds = 0;  // from the start of its rise to the end of its fall
};
CueSound SoundOf(LetterCue cue);

class ToneSynth {
 public:
  explicit ToneSynth(std::uint32_t sampleRate);

  // Starts the tone (or changes its pitch and volume while it sounds).
  void ToneOn(std::uint16_t pitch, std::uint8_t volume);
  // Lets the tone fall to silence.
  void ToneOff();
  // Starts a cue in place of one still sounding.
  void Cue(LetterCue cue, std::uint8_t volume);
  // Silence at once: no tone, no cue, as after a new stream.
  void Reset();
  // Writes the next `count` samples.
  void Render(std::int16_t* out, std::size_t count);

 private:
  struct Voice {
    double phase = 0;       // radians
    double step = 0;        // radians a sample
    double amplitude = 0;   // the peak, in sample units
    std::size_t ramp = 0;   // samples of a rise or a fall
    std::size_t position = 0;  // samples into the rise (the envelope's state)
    bool rising = false;
    // For a cue: samples left before its fall starts; unused by the tone.
    std::size_t holdLeft = 0;
    double Next();
  };

  std::uint32_t rate_;
  std::mutex lock_;
  Voice tone_;
  Voice cue_;
};

}  // namespace brellix
