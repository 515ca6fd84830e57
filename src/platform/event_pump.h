#pragma once
// Gives pending user-interface events a turn from inside a running command.

namespace brellix {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Processes the user-interface events that are pending now, then returns.
  virtual void PumpEvents() = 0;
};

}  // namespace brellix
