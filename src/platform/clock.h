#pragma once
// The millisecond clock and the pause between polling passes.

#include <cstdint>

namespace brellix {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32.
  virtual std::uint32_t TickCount() = 0;
};

class Pause {
 public:
  virtual ~Pause() = default;
  // Sleeps for about the given number of milliseconds (0 only yields).
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

}  // namespace brellix
