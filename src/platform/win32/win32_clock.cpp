#include "platform/win32/win32_clock.h"

#include <windows.h>
#include <timeapi.h>

namespace brellix {
namespace {

constexpr UINT kTimerPeriodMs = 1;

}  // namespace

std::uint32_t Win32Clock::TickCount() { return GetTickCount(); }

Win32Pause::Win32Pause() : finePeriod_(timeBeginPeriod(kTimerPeriodMs) == TIMERR_NOERROR) {}

Win32Pause::~Win32Pause() {
  if (finePeriod_) timeEndPeriod(kTimerPeriodMs);
}

void Win32Pause::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace brellix
