#pragma once
// The tone player over Windows' waveOut: one 48 kHz mono 16-bit stream a keying
// run, a short ring of small buffers refilled from ToneSynth by a thread of its
// own as the system hands each one back, so a tone starts within the ring's length.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/tone_player.h"
#include "platform/tone_synth.h"

namespace brellix {

// The samples a second of the stream.
inline constexpr std::uint32_t kWaveOutSampleRate = 48000;
// The ring: this many buffers of this length are queued ahead of the speaker,
// the latency of a tone's onset (20 ms in all).
inline constexpr std::size_t kWaveOutBuffers = 4;
inline constexpr std::uint32_t kWaveOutBufferMilliseconds = 5;

class Win32TonePlayer final : public TonePlayer {
 public:
  Win32TonePlayer();
  ~Win32TonePlayer() override;
  Win32TonePlayer(const Win32TonePlayer&) = delete;
  Win32TonePlayer& operator=(const Win32TonePlayer&) = delete;

  Reason Open() override;
  void ToneOn(std::uint16_t pitch, std::uint8_t volume) override;
  void ToneOff() override;
  void Cue(LetterCue cue, std::uint8_t volume) override;
  void Close() override;

 private:
  struct Stream;  // the device, its buffers and the thread that refills them
  ToneSynth synth_;
  std::unique_ptr<Stream> stream_;
};

}  // namespace brellix
