#include "platform/fake/fake_clock.h"

namespace brellix {

void FakeClock::Script(std::initializer_list<std::uint32_t> readings) {
  script_.insert(script_.end(), readings.begin(), readings.end());
}

std::uint32_t FakeClock::TickCount() {
  std::uint32_t reading = 0;
  if (!script_.empty()) {
    reading = script_.front();
    script_.pop_front();
    now_ = reading;
  } else {
    reading = now_;
    now_ += readStep_;
  }
  readings_.push_back(reading);
  return reading;
}

void FakeClock::Sleep(std::uint32_t milliseconds) {
  sleeps_.push_back(milliseconds);
  now_ += milliseconds;
}

}  // namespace brellix
