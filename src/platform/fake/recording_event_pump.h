#pragma once
// An event pump that counts its turns and can run a test's action in each,
// as a menu command would run while a loop pumps events.

#include <functional>

#include "platform/event_pump.h"

namespace brellix {

class RecordingEventPump : public EventPump {
 public:
  void PumpEvents() override {
    ++pumpCount_;
    if (onPump) onPump(pumpCount_);
  }
  int pumpCount() const { return pumpCount_; }

  // Called with the turn's number, from 1.
  std::function<void(int)> onPump;

 private:
  int pumpCount_ = 0;
};

}  // namespace brellix
