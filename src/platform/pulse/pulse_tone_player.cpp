#include "platform/pulse/pulse_tone_player.h"

#include <pulse/pulseaudio.h>

#include <string>
#include <vector>

namespace brellix {

namespace {

struct MainLoopFree {
  void operator()(pa_threaded_mainloop* loop) const { pa_threaded_mainloop_free(loop); }
};
struct ContextFree {
  void operator()(pa_context* context) const {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};
struct StreamFree {
  void operator()(pa_stream* stream) const {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
};

std::uint32_t BytesOf(std::uint32_t milliseconds) {
  return kPulseSampleRate * milliseconds / 1000 * static_cast<std::uint32_t>(sizeof(std::int16_t));
}

}  // namespace

struct PulseTonePlayer::Connection {
  // Declared in the order they are made; freed the other way round, the loop's
  // thread stopped first, so no callback runs while the others go.
  std::unique_ptr<pa_threaded_mainloop, MainLoopFree> loop;
  std::unique_ptr<pa_context, ContextFree> context;
  std::unique_ptr<pa_stream, StreamFree> stream;
  ToneSynth* synth = nullptr;
  std::vector<std::int16_t> samples;
  bool timedOut = false;

  ~Connection() {
    // The thread must stop before the stream and context go, under no lock.
    if (loop) pa_threaded_mainloop_stop(loop.get());
    stream.reset();
    context.reset();
  }

  static void Signal(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(self)->loop.get(), 0);
  }
  static void StreamSignal(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(self)->loop.get(), 0);
  }
  static void TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* connection = static_cast<Connection*>(self);
    connection->timedOut = true;
    pa_threaded_mainloop_signal(connection->loop.get(), 0);
  }
  // Runs on the library's thread whenever the server asks for more samples.
  static void Write(pa_stream* stream, std::size_t bytes, void* self) {
    auto* connection = static_cast<Connection*>(self);
    std::size_t count = bytes / sizeof(std::int16_t);
    connection->samples.resize(count);
    connection->synth->Render(connection->samples.data(), count);
    pa_stream_write(stream, connection->samples.data(), count * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
  }
};

PulseTonePlayer::PulseTonePlayer(const char* applicationName)
    : applicationName_(applicationName), synth_(kPulseSampleRate) {}

PulseTonePlayer::~PulseTonePlayer() { Close(); }

Reason PulseTonePlayer::Open() {
  Close();
  synth_.Reset();
  auto connection = std::make_unique<Connection>();
  connection->synth = &synth_;
  connection->loop.reset(pa_threaded_mainloop_new());
  if (!connection->loop) return BRELLIX_REASON("brellix::Reason", "音を鳴らす準備ができませんでした。");
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection->loop.get());
  connection->context.reset(pa_context_new(api, applicationName_));
  if (!connection->context || pa_threaded_mainloop_start(connection->loop.get()) < 0) {
    return BRELLIX_REASON("brellix::Reason", "音を鳴らす準備ができませんでした。");
  }

  pa_threaded_mainloop_lock(connection->loop.get());
  Reason reason;
  pa_context* context = connection->context.get();
  pa_context_set_state_callback(context, &Connection::Signal, connection.get());
  // No server of our own: without the user's, keying goes on in silence.
  timeval now;
  pa_time_event* deadline =
      api->time_new(api, pa_timeval_add(pa_gettimeofday(&now), kPulseConnectMilliseconds * PA_USEC_PER_MSEC),
                    &Connection::TimedOut, connection.get());
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    reason = BRELLIX_REASON("brellix::Reason", "サウンドサーバーに接続できません (%1)。")
                 .With(pa_strerror(pa_context_errno(context)));
  }
  while (reason.empty()) {
    pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) {
      reason = BRELLIX_REASON("brellix::Reason", "サウンドサーバーに接続できません (%1)。")
                   .With(pa_strerror(pa_context_errno(context)));
    } else if (connection->timedOut) {
      reason = BRELLIX_REASON("brellix::Reason", "サウンドサーバーが応答しません。");
    } else {
      pa_threaded_mainloop_wait(connection->loop.get());
    }
  }

  if (reason.empty()) {
    pa_sample_spec format{PA_SAMPLE_S16LE, kPulseSampleRate, 1};
    connection->stream.reset(pa_stream_new(context, "Morse sidetone", &format, nullptr));
    pa_stream* stream = connection->stream.get();
    if (!stream) {
      reason = BRELLIX_REASON("brellix::Reason", "音の出力を開けません (%1)。")
                   .With(pa_strerror(pa_context_errno(context)));
    } else {
      pa_stream_set_state_callback(stream, &Connection::StreamSignal, connection.get());
      pa_stream_set_write_callback(stream, &Connection::Write, connection.get());
      // A short queue, so that a tone starts within the latency, and playback
      // from the first samples on rather than once the queue is full.
      pa_buffer_attr attributes{};
      attributes.maxlength = static_cast<std::uint32_t>(-1);
      attributes.tlength = BytesOf(kPulseTargetLatencyMilliseconds);
      attributes.prebuf = static_cast<std::uint32_t>(-1);
      attributes.minreq = static_cast<std::uint32_t>(-1);
      attributes.fragsize = static_cast<std::uint32_t>(-1);
      auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
      if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        reason = BRELLIX_REASON("brellix::Reason", "音の出力を開けません (%1)。")
                     .With(pa_strerror(pa_context_errno(context)));
      }
      while (reason.empty()) {
        pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state)) {
          reason = BRELLIX_REASON("brellix::Reason", "音の出力を開けません (%1)。")
                       .With(pa_strerror(pa_context_errno(context)));
        } else if (connection->timedOut) {
          reason = BRELLIX_REASON("brellix::Reason", "サウンドサーバーが応答しません。");
        } else {
          pa_threaded_mainloop_wait(connection->loop.get());
        }
      }
    }
  }
  api->time_free(deadline);
  pa_threaded_mainloop_unlock(connection->loop.get());
  if (reason.empty()) connection_ = std::move(connection);
  return reason;
}

void PulseTonePlayer::ToneOn(std::uint16_t pitch, std::uint8_t volume) { synth_.ToneOn(pitch, volume); }

void PulseTonePlayer::ToneOff() { synth_.ToneOff(); }

void PulseTonePlayer::Cue(LetterCue cue, std::uint8_t volume) { synth_.Cue(cue, volume); }

void PulseTonePlayer::Close() { connection_.reset(); }

}  // namespace brellix
