#pragma once
// Gives pending user-interface events a turn from inside a running command.

namespace brellix {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Processes the user-interface events that are pending now, then returns.
  virtual void PumpEvents() = 0;
  // Repaints the windows that wait for it, and does nothing else: no input,
  // timer, menu action or message is handled. Safe inside a command, during
  // its long waits.
  virtual void RepaintWindows() {}
};

}  // namespace brellix
