// The tick count and the pause on Windows.
#include "platform/win32/win32_clock.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace brellix {
namespace {

TEST(Win32Clock, TicksAreTheSystemsTickCountAndAPauseLastsAtLeastItsTime) {
  Win32Clock clock;
  Win32Pause pause;
  const DWORD system = GetTickCount();
  const std::uint32_t start = clock.TickCount();
  EXPECT_LE(start - system, 1U);
  // Measured on the fine counter: the tick count itself may step by 15.6 ms.
  LARGE_INTEGER frequency{}, before{}, after{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  pause.Sleep(20);
  QueryPerformanceCounter(&after);
  EXPECT_GE((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 19);
  pause.Sleep(0);  // only yields
}

}  // namespace
}  // namespace brellix
