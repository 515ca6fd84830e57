#pragma once
// A sound server of the test's own: PulseAudio with one null sink, "rec", whose
// monitor a test records to hear what a player played. Nothing reaches a speaker.
// An idle null sink sleeps for up to 2 s between renders, and a stream that
// arrives then is rendered that far ahead; a sound card's sink starts a new
// stream at once. So the server keeps a silent stream of its own playing, and
// is ready once the sink runs at a short latency, as a sound card's does.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace brellix::testing {

class SoundServer {
 public:
  // Starts the server; throws std::runtime_error when it does not come up.
  SoundServer();
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // True when the server program is installed here.
  static bool Available();
  // The address a client is given in PULSE_SERVER.
  std::string Address() const { return "unix:" + (folder_ / "native").string(); }

 private:
  struct KeepAlive;  // a silent stream that keeps the sink running at a short latency
  std::filesystem::path folder_;
  e2e::ChildProcess server_;
  KeepAlive* keepAlive_ = nullptr;
};

// Recorded samples of the null sink's monitor, mono at `rate`, each block with
// the steady-clock time at which it was read.
struct Recording {
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
  std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> blocks;  // end sample, read at
  // The time at which sample `index` was recorded, from the block it ended up in.
  std::chrono::steady_clock::time_point TimeOf(std::size_t index) const;
};

// Records the monitor of `server` on a thread of its own until Stop.
class MonitorRecorder {
 public:
  MonitorRecorder(const SoundServer& server, std::uint32_t rate);
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;
  // Ends the recording and returns it.
  Recording Stop();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace brellix::testing
