#include "platform/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brellix {

namespace {

// The cues' rises and falls: shorter than the tone's, as the cues are short.
constexpr double kCueRampMilliseconds = 2.0;

std::size_t Samples(double milliseconds, std::uint32_t rate) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(milliseconds * rate / 1000.0)));
}

double Amplitude(std::uint8_t volume) { return kToneFullScale * std::min<int>(volume, 100) / 100.0; }

}  // namespace

CueSound SoundOf(LetterCue cue) {
  switch (cue) {
    case LetterCue::Sent:
      return {1500, 25};  // a high tick: the letter went out
    case LetterCue::NotSent:
      return {1000, 25};  // lower: taken, but sending is off
    case LetterCue::NothingMatched:
      return {250, 150};  // low and long: a mistake, heard at once
  }
  return {};
}

double ToneSynth::Voice::Next() {
  if (position == 0 && !rising) return 0;
  // Raised cosine over the ramp: 0 at its start, 1 at its end.
  double envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(position) / static_cast<double>(ramp));
  double sample = amplitude * envelope * std::sin(phase);
  phase = std::fmod(phase + step, 2 * std::numbers::pi);
  if (rising) {
    if (position < ramp) {
      ++position;
    } else if (holdLeft > 0 && --holdLeft == 0) {
      rising = false;  // a cue's hold is over: fall
    }
  } else if (position > 0) {
    --position;
  }
  return sample;
}

ToneSynth::ToneSynth(std::uint32_t sampleRate) : rate_(sampleRate) {
  tone_.ramp = Samples(kToneRampMilliseconds, rate_);
  cue_.ramp = Samples(kCueRampMilliseconds, rate_);
}

void ToneSynth::ToneOn(std::uint16_t pitch, std::uint8_t volume) {
  std::lock_guard guard(lock_);
  tone_.step = 2 * std::numbers::pi * pitch / rate_;
  tone_.amplitude = Amplitude(volume);
  tone_.rising = true;
}

void ToneSynth::ToneOff() {
  std::lock_guard guard(lock_);
  tone_.rising = false;
}

void ToneSynth::Cue(LetterCue cue, std::uint8_t volume) {
  CueSound sound = SoundOf(cue);
  std::lock_guard guard(lock_);
  cue_.step = 2 * std::numbers::pi * sound.pitch / rate_;
  cue_.amplitude = Amplitude(volume);
  std::size_t whole = Samples(sound.milliseconds, rate_);
  cue_.holdLeft = whole > 2 * cue_.ramp ? whole - 2 * cue_.ramp : 1;
  // A cue that cuts in on one still falling or rising goes on from its envelope.
  cue_.rising = true;
}

void ToneSynth::Reset() {
  std::lock_guard guard(lock_);
  tone_.rising = cue_.rising = false;
  tone_.position = cue_.position = 0;
  tone_.phase = cue_.phase = 0;
}

void ToneSynth::Render(std::int16_t* out, std::size_t count) {
  std::lock_guard guard(lock_);
  for (std::size_t i = 0; i < count; ++i) {
    double mixed = tone_.Next() + cue_.Next();
    out[i] = static_cast<std::int16_t>(std::clamp(std::lround(mixed), -32767L, 32767L));
  }
}

}  // namespace brellix
