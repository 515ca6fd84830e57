#include "platform/background_key_sender.h"

#include <utility>

namespace brellix {

BackgroundKeySender::BackgroundKeySender(KeySender& inner, EventPump& pump)
    : inner_(inner), pump_(pump), worker_([this] { Work(); }) {}

BackgroundKeySender::~BackgroundKeySender() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  sendGiven_.notify_one();
  worker_.join();
}

SendResult BackgroundKeySender::Send(const std::vector<KeyStroke>& strokes) {
  std::unique_lock lock(mutex_);
  strokes_ = &strokes;
  sendGiven_.notify_one();
  while (!sendDone_.wait_for(lock, kSendPumpStep, [this] { return result_.has_value(); })) {
    // The pump may run for long (a dropped-down menu holds it): the worker
    // must be able to hand its result over meanwhile.
    lock.unlock();
    pump_.PumpEvents();
    lock.lock();
  }
  SendResult result = std::move(*result_);
  result_.reset();
  return result;
}

void BackgroundKeySender::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    sendGiven_.wait(lock, [this] { return ending_ || strokes_ != nullptr; });
    if (ending_) return;
    const std::vector<KeyStroke>& strokes = *std::exchange(strokes_, nullptr);
    lock.unlock();
    SendResult result = inner_.Send(strokes);
    lock.lock();
    result_ = std::move(result);
    sendDone_.notify_one();
  }
}

}  // namespace brellix
