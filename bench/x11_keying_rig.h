#pragma once
// The real keying loop on a real X11 session for the benchmarks: the session's
// sampler and sender, the system clock and pause, and a window that keeps only
// its captions and ends the run at a deadline.
#include <atomic>
#include <chrono>
#include <string>

#include "engine/keying_loop.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"

namespace brellix::bench {

class DeadlineWindow final : public KeyingWindow {
 public:
  // `stop`, when given, ends the run too once it is set.
  explicit DeadlineWindow(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop = nullptr)
      : deadline_(deadline), stop_(stop) {}
  bool Running() const override {
    return running_ && std::chrono::steady_clock::now() < deadline_ && (stop_ == nullptr || !*stop_);
  }
  void SetRunning(bool running) override { running_ = running; }
  std::string CodeCaption() const override { return code_; }
  void SetCodeCaption(const std::string& caption) override { code_ = caption; }
  std::string KeyCaption() const override { return key_; }
  void SetKeyCaption(const std::string& caption) override { key_ = caption; }
  void UpdateStateIcon(bool) override {}

 private:
  std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>* stop_;
  bool running_ = false;
  std::string code_;
  std::string key_;
};

// Runs the keying loop on the sampler and sender for the given time; returns the
// failure messages it showed (none when every send succeeded).
inline std::size_t RunKeyingLoopFor(modMorse& data, KeyStateSampler& sampler, KeySender& sender,
                                    std::chrono::milliseconds length) {
  SystemClock clock;
  SystemPause pause;
  RecordingEventPump pump;
  RecordingModalBoxes boxes;
  RecordingPassingMessages messages;
  DeadlineWindow window(std::chrono::steady_clock::now() + length);
  RunKeyingLoop(data, window, KeyingFacilities{sampler, clock, pause, pump, sender, boxes, messages});
  return messages.shown().size();
}

// The same on the session's own sampler and sender.
inline std::size_t RunKeyingLoopFor(modMorse& data, X11Session& session, std::chrono::milliseconds length) {
  return RunKeyingLoopFor(data, session.Sampler(), session.Sender(), length);
}

}  // namespace brellix::bench
