#pragma once
// The tone player over the user's sound server, through PulseAudio's client
// library (which PipeWire's server answers too): one low-latency playback
// stream a keying run, fed by ToneSynth from the library's own thread.

#include <cstdint>
#include <memory>

#include "platform/tone_player.h"
#include "platform/tone_synth.h"

namespace brellix {

// The samples a second of the stream.
inline constexpr std::uint32_t kPulseSampleRate = 48000;
// What the server keeps queued ahead of the speaker: the latency of a tone's onset.
inline constexpr std::uint32_t kPulseTargetLatencyMilliseconds = 10;
// How long Open waits for the server to take the connection and the stream.
inline constexpr std::uint32_t kPulseConnectMilliseconds = 2000;

class PulseTonePlayer final : public TonePlayer {
 public:
  // `applicationName` is what the server's mixer shows for the stream.
  explicit PulseTonePlayer(const char* applicationName);
  ~PulseTonePlayer() override;
  PulseTonePlayer(const PulseTonePlayer&) = delete;
  PulseTonePlayer& operator=(const PulseTonePlayer&) = delete;

  Reason Open() override;
  void ToneOn(std::uint16_t pitch, std::uint8_t volume) override;
  void ToneOff() override;
  void Cue(LetterCue cue, std::uint8_t volume) override;
  void Close() override;

 private:
  struct Connection;  // the library's main loop, context and stream
  const char* applicationName_;
  ToneSynth synth_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace brellix
