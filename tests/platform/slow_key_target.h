#pragma once
// The slow target (slow_key_target) started on a desktop of the harness: a
// window that takes the focus and sleeps before every event it reads, and
// what it has typed so far.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace brellix::test {

class SlowKeyTarget {
 public:
  // `withoutXkb`: the window reads the core keymap only, as clients that do
  // not use XKB do.
  SlowKeyTarget(const std::string& displayName, std::chrono::milliseconds perEvent, bool withoutXkb = false)
      : output_(std::filesystem::temp_directory_path() /
                ("brellix-slow-target-" + std::to_string(getpid()) + "-" + std::to_string(++count_))) {
    std::filesystem::remove(output_);
    child_ = e2e::ChildProcess::Spawn({BRELLIX_SLOW_KEY_TARGET, output_.string(), std::to_string(perEvent.count())},
                                      withoutXkb ? std::vector<std::string>{"DISPLAY=" + displayName, "XKB_DISABLE=1"}
                                                 : std::vector<std::string>{"DISPLAY=" + displayName});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(output_)) {
      if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("the slow target did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~SlowKeyTarget() {
    child_.Stop();
    std::filesystem::remove(output_);
    std::filesystem::remove(output_.string() + ".events");
  }
  SlowKeyTarget(const SlowKeyTarget&) = delete;
  SlowKeyTarget& operator=(const SlowKeyTarget&) = delete;

  // Everything typed into the window since it started.
  std::string Received() const { return e2e::ReadWholeFile(output_); }
  // How many events the window has handled so far.
  std::string EventsHandled() const { return e2e::ReadWholeFile(output_.string() + ".events"); }
  // Waits until the window has handled no event for `quiet` (it has caught up).
  void WaitUntilCaughtUp(std::chrono::milliseconds quiet) const {
    std::string handled = EventsHandled();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - since < quiet) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (const std::string now = EventsHandled(); now != handled) {
        handled = now;
        since = std::chrono::steady_clock::now();
      }
    }
  }
  // Waits until at least `size` bytes have come, or the timeout passes; what came.
  std::string ReceivedAtLeast(std::size_t size, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string now = Received();
    while (now.size() < size && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      now = Received();
    }
    return now;
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path output_;
  e2e::ChildProcess child_;
};

}  // namespace brellix::test
