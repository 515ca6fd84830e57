#include "platform/posix/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace brellix {
namespace {

std::uint32_t MonotonicMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TEST(SystemClockTest, ReadsMonotonicMillisecondsTruncatedTo32Bits) {
  SystemClock clock;
  const std::uint32_t before = clock.TickCount();
  const std::uint32_t reference = MonotonicMilliseconds();
  const std::uint32_t after = clock.TickCount();
  // Differences modulo 2^32, the way the keying loop takes them.
  EXPECT_LE(static_cast<std::uint32_t>(reference - before), static_cast<std::uint32_t>(after - before));
}

TEST(SystemPauseTest, SleepsAtLeastTheGivenTime) {
  SystemPause pause;
  for (const std::uint32_t ms : {1U, 15U, 40U}) {
    const auto start = std::chrono::steady_clock::now();
    pause.Sleep(ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms;
  }
}

}  // namespace
}  // namespace brellix
