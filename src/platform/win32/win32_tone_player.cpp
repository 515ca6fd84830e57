#include "platform/win32/win32_tone_player.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <array>
#include <string>
#include <thread>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_handle.h"

namespace brellix {

namespace {

constexpr std::size_t kBufferSamples = kWaveOutSampleRate / 1000 * kWaveOutBufferMilliseconds;

std::string WaveOutError(MMRESULT result) {
  std::array<wchar_t, MAXERRORLENGTH> text{};
  if (waveOutGetErrorTextW(result, text.data(), static_cast<UINT>(text.size())) != MMSYSERR_NOERROR) {
    return "MMRESULT " + std::to_string(result);
  }
  return Utf8FromWide(text.data());
}

}  // namespace

struct Win32TonePlayer::Stream {
  struct Buffer {
    WAVEHDR header{};
    std::array<std::int16_t, kBufferSamples> samples{};
  };

  ToneSynth* synth = nullptr;
  HWAVEOUT device = nullptr;
  // Signalled by the system each time it hands a buffer back (CALLBACK_EVENT),
  // so no waveOut call is made from inside the system's own callback.
  Win32Handle returned{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  Win32Handle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::array<Buffer, kWaveOutBuffers> buffers{};
  std::size_t prepared = 0;  // buffers prepared, from the first
  std::size_t next = 0;      // the buffer the system hands back next: they come back in the order queued
  std::thread refill;

  ~Stream() {
    if (refill.joinable()) {
      SetEvent(stop.get());
      refill.join();
    }
    if (device) {
      // Hands every queued buffer back at once, so each may be unprepared.
      waveOutReset(device);
      for (std::size_t index = 0; index < prepared; ++index) {
        waveOutUnprepareHeader(device, &buffers[index].header, sizeof(WAVEHDR));
      }
      waveOutClose(device);
    }
  }

  // Fills a buffer with the next samples and queues it.
  MMRESULT Queue(Buffer& buffer) {
    synth->Render(buffer.samples.data(), buffer.samples.size());
    return waveOutWrite(device, &buffer.header, sizeof(WAVEHDR));
  }

  // The refill thread: each buffer handed back is filled again and queued at the ring's end.
  void Run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    const std::array<HANDLE, 2> waits{stop.get(), returned.get()};
    while (WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE) ==
           WAIT_OBJECT_0 + 1) {
      // The system sets WHDR_DONE from its own thread.
      while (__atomic_load_n(&buffers[next].header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE) {
        if (Queue(buffers[next]) != MMSYSERR_NOERROR) return;  // the device went away: silence until the next Open
        next = (next + 1) % buffers.size();
      }
    }
  }
};

Win32TonePlayer::Win32TonePlayer() : synth_(kWaveOutSampleRate) {}

Win32TonePlayer::~Win32TonePlayer() { Close(); }

Reason Win32TonePlayer::Open() {
  Close();
  synth_.Reset();
  if (waveOutGetNumDevs() == 0) return BRELLIX_REASON("brellix::Reason", "音を出す装置がありません。");
  auto stream = std::make_unique<Stream>();
  stream->synth = &synth_;
  if (!stream->returned.valid() || !stream->stop.valid()) {
    return BRELLIX_REASON("brellix::Reason", "音を鳴らす準備ができませんでした。");
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kWaveOutSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  // The wave mapper takes the default device and converts to whatever it plays.
  MMRESULT opened = waveOutOpen(&stream->device, WAVE_MAPPER, &format,
                                reinterpret_cast<DWORD_PTR>(stream->returned.get()), 0, CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) {
    stream->device = nullptr;
    return BRELLIX_REASON("brellix::Reason", "音の出力を開けません (%1)。").With(WaveOutError(opened));
  }
  for (auto& buffer : stream->buffers) {
    buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.samples.data());
    buffer.header.dwBufferLength = static_cast<DWORD>(buffer.samples.size() * sizeof(std::int16_t));
    MMRESULT result = waveOutPrepareHeader(stream->device, &buffer.header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
      return BRELLIX_REASON("brellix::Reason", "音の出力を開けません (%1)。").With(WaveOutError(result));
    }
    ++stream->prepared;
  }
  // The whole ring is queued (in silence) before the thread starts, so the system
  // plays from the first buffer on and hands them back in this order.
  for (auto& buffer : stream->buffers) {
    MMRESULT result = stream->Queue(buffer);
    if (result != MMSYSERR_NOERROR) {
      return BRELLIX_REASON("brellix::Reason", "音の出力を開けません (%1)。").With(WaveOutError(result));
    }
  }
  stream->refill = std::thread([raw = stream.get()] { raw->Run(); });
  stream_ = std::move(stream);
  return {};
}

void Win32TonePlayer::ToneOn(std::uint16_t pitch, std::uint8_t volume) { synth_.ToneOn(pitch, volume); }

void Win32TonePlayer::ToneOff() { synth_.ToneOff(); }

void Win32TonePlayer::Cue(LetterCue cue, std::uint8_t volume) { synth_.Cue(cue, volume); }

void Win32TonePlayer::Close() { stream_.reset(); }

}  // namespace brellix
