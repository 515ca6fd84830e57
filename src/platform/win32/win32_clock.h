#pragma once
// The system's millisecond tick count and a pause at the timer's finest period.

#include <cstdint>

#include "platform/clock.h"

namespace brellix {

// GetTickCount: milliseconds since the system started, wrapping at 2^32.
class Win32Clock final : public Clock {
 public:
  // The system's tick count.
  std::uint32_t TickCount() override;
};

// Sleep, with the system timer at 1 ms while the pause lives: at the default
// period of 15.6 ms a pause of 10 ms would last 15.6.
class Win32Pause final : public Pause {
 public:
  Win32Pause();
  ~Win32Pause() override;
  Win32Pause(const Win32Pause&) = delete;
  Win32Pause& operator=(const Win32Pause&) = delete;
  // Sleeps about the given number of milliseconds, or gives up the rest of the time slice for 0.
  void Sleep(std::uint32_t milliseconds) override;

 private:
  bool finePeriod_ = false;
};

}  // namespace brellix
