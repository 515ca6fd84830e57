#pragma once
// The monotonic millisecond clock and the sleeping pause of the running program.

#include <cstdint>

#include "platform/clock.h"

namespace brellix {

// Milliseconds of the monotonic clock, truncated to 32 bits so they wrap like a tick count.
class SystemClock final : public Clock {
 public:
  // Reads the monotonic clock in milliseconds, modulo 2^32.
  std::uint32_t TickCount() override;
};

// Sleeps on the monotonic clock; a pause of 0 gives up the processor once.
class SystemPause final : public Pause {
 public:
  // Sleeps about the given number of milliseconds, or yields for 0.
  void Sleep(std::uint32_t milliseconds) override;
};

}  // namespace brellix
