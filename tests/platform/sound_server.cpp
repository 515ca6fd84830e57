#include "sound_server.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace brellix::testing {

namespace {

// How long the server may take to make its socket.
constexpr auto kServerStart = std::chrono::seconds(10);
// Samples read or written at a time: 2.5 ms at 48 kHz, so each block's time is close to its samples'.
constexpr std::size_t kBlockSamples = 120;
constexpr std::uint64_t kBlockMilliseconds = 2;  // rounded down
// How long the sink may take to settle (its idle sleep is 2 s), and how often that is looked at.
constexpr auto kSinkSettles = std::chrono::seconds(10);
constexpr auto kSettleWindow = std::chrono::milliseconds(100);

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string paths = path ? path : "";
  std::size_t start = 0;
  while (start <= paths.size()) {
    std::size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    if (access((paths.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool SoundServer::Available() { return OnPath("pulseaudio"); }

struct SoundServer::KeepAlive {
  pa_simple* stream = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> written{0};  // blocks of silence handed to the server
  std::thread thread;
};

SoundServer::SoundServer() {
  char pattern[] = "/tmp/brellix-sound-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no folder for the sound server");
  folder_ = pattern;
  std::filesystem::create_directories(folder_ / "home");
  server_ = e2e::ChildProcess::Spawn(
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
       "--log-level=error", "--enable-memfd=no", "-L", "module-native-protocol-unix socket=" + (folder_ / "native").string() + " auth-anonymous=1",
       "-L", "module-null-sink sink_name=rec rate=48000 channels=1"},
      {"HOME=" + (folder_ / "home").string(), "XDG_RUNTIME_DIR=" + folder_.string(), "XDG_CONFIG_HOME=" + (folder_ / "home").string()});
  auto deadline = std::chrono::steady_clock::now() + kServerStart;
  while (!std::filesystem::exists(folder_ / "native")) {
    if (!server_.Running() || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the sound server did not come up");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  keepAlive_ = new KeepAlive;
  pa_sample_spec format{PA_SAMPLE_S16LE, 48000, 1};
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(kBlockSamples * 4 * sizeof(std::int16_t));
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(-1);
  int error = 0;
  keepAlive_->stream = pa_simple_new(Address().c_str(), "brellix tests", PA_STREAM_PLAYBACK, "rec", "silence", &format,
                                     nullptr, &attributes, &error);
  if (!keepAlive_->stream) throw std::runtime_error(std::string("cannot play on the sound server: ") + pa_strerror(error));
  keepAlive_->thread = std::thread([keep = keepAlive_] {
    std::int16_t block[kBlockSamples] = {};
    int error = 0;
    while (!keep->stop.load()) {
      if (pa_simple_write(keep->stream, block, sizeof block, &error) < 0) break;
      keep->written.fetch_add(1);
    }
  });
  deadline = std::chrono::steady_clock::now() + kSinkSettles;
  // Settled once the sink takes the silence as fast as it is played: at least
  // half a window's worth of blocks written in each of two windows in a row.
  int steady = 0;
  while (steady < 2) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the null sink did not settle");
    std::uint64_t before = keepAlive_->written.load();
    std::this_thread::sleep_for(kSettleWindow);
    std::uint64_t blocks = keepAlive_->written.load() - before;
    steady = blocks * kBlockMilliseconds * 2 >= static_cast<std::uint64_t>(kSettleWindow.count()) ? steady + 1 : 0;
  }
}

SoundServer::~SoundServer() {
  if (keepAlive_) {
    keepAlive_->stop.store(true);
    if (keepAlive_->thread.joinable()) keepAlive_->thread.join();
    if (keepAlive_->stream) pa_simple_free(keepAlive_->stream);
    delete keepAlive_;
  }
  server_.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::chrono::steady_clock::time_point Recording::TimeOf(std::size_t index) const {
  for (auto& [end, at] : blocks) {
    if (index < end) {
      return at - std::chrono::microseconds(static_cast<long long>((end - index) * 1'000'000ULL / rate));
    }
  }
  return blocks.empty() ? std::chrono::steady_clock::time_point{} : blocks.back().second;
}

struct MonitorRecorder::Impl {
  pa_simple* stream = nullptr;
  Recording recording;
  std::atomic<bool> stop{false};
  std::thread thread;
};

MonitorRecorder::MonitorRecorder(const SoundServer& server, std::uint32_t rate) : impl_(new Impl) {
  pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(kBlockSamples * sizeof(std::int16_t));
  int error = 0;
  impl_->stream = pa_simple_new(server.Address().c_str(), "brellix tests", PA_STREAM_RECORD, "rec.monitor", "monitor",
                                &format, nullptr, &attributes, &error);
  if (!impl_->stream) {
    delete impl_;
    throw std::runtime_error(std::string("cannot record the monitor: ") + pa_strerror(error));
  }
  impl_->recording.rate = rate;
  impl_->thread = std::thread([impl = impl_] {
    std::int16_t block[kBlockSamples];
    int error = 0;
    while (!impl->stop.load()) {
      if (pa_simple_read(impl->stream, block, sizeof block, &error) < 0) break;
      auto at = std::chrono::steady_clock::now();
      impl->recording.samples.insert(impl->recording.samples.end(), block, block + kBlockSamples);
      impl->recording.blocks.emplace_back(impl->recording.samples.size(), at);
    }
  });
}

Recording MonitorRecorder::Stop() {
  if (impl_->thread.joinable()) {
    impl_->stop.store(true);
    impl_->thread.join();
  }
  return impl_->recording;
}

MonitorRecorder::~MonitorRecorder() {
  Stop();
  pa_simple_free(impl_->stream);
  delete impl_;
}

}  // namespace brellix::testing
