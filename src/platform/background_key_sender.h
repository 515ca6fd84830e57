#pragma once
// A sender whose sends run on a thread of their own, while the calling thread
// (the user interface's) keeps pumping its events: the windows repaint and
// answer during a long send as they do between the keying loop's passes.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/event_pump.h"
#include "platform/key_sender.h"

namespace brellix {

// How often the caller's events get a turn while a send runs: about a frame.
// A send that ends sooner (every Morse text) costs no turn.
inline constexpr std::chrono::milliseconds kSendPumpStep{16};

class BackgroundKeySender final : public KeySender {
 public:
  // `inner` types on the worker thread; it and `pump` outlive this sender.
  BackgroundKeySender(KeySender& inner, EventPump& pump);
  // Ends the worker thread; no send runs then (Send returns only once its send has).
  ~BackgroundKeySender() override;
  BackgroundKeySender(const BackgroundKeySender&) = delete;
  BackgroundKeySender& operator=(const BackgroundKeySender&) = delete;

  // The inner sender's send, on the worker thread; pumps the caller's events
  // every kSendPumpStep until it returns. Not to be called again from inside
  // the pump (the keying loop does not start while it runs).
  SendResult Send(const std::vector<KeyStroke>& strokes) override;
  // These run on the caller's thread: no send runs then, and the hand-over of
  // each send's strokes and result through the mutex orders what either
  // thread wrote before it.
  void KeyingStopped() override { inner_.KeyingStopped(); }
  void Idle() override { inner_.Idle(); }
  void MaskModifierPress() override { inner_.MaskModifierPress(); }

 private:
  void Work();

  KeySender& inner_;
  EventPump& pump_;
  std::mutex mutex_;
  std::condition_variable sendGiven_;  // the worker waits for strokes, or its end
  std::condition_variable sendDone_;   // the caller waits for the result
  const std::vector<KeyStroke>* strokes_ = nullptr;  // the send waiting for the worker
  std::optional<SendResult> result_;
  bool ending_ = false;
  std::thread worker_;  // last: started once the rest is there
};

}  // namespace brellix
