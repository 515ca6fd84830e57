#include "platform/posix/system_clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace brellix {

std::uint32_t SystemClock::TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000U +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
  return static_cast<std::uint32_t>(ms);  // wraps at 2^32 by design
}

void SystemPause::Sleep(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec left{static_cast<time_t>(milliseconds / 1000U),
                static_cast<long>(milliseconds % 1000U) * 1000000L};
  // A signal cuts nanosleep short; sleep the rest so the pass keeps its period.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace brellix
