#pragma once
// A clock and pause under the test's control: the pause moves the clock on
// instead of sleeping, and readings can be scripted.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "platform/clock.h"

namespace brellix {

class FakeClock : public Clock, public Pause {
 public:
  // Sets the time that the next unscripted reading returns.
  void Set(std::uint32_t now) { now_ = now; }
  std::uint32_t Now() const { return now_; }
  // How far each unscripted reading moves the clock on (0: time stands still
  // between pauses; 1: a second reading in the same pass is 1 ms later).
  void SetReadStep(std::uint32_t step) { readStep_ = step; }
  // Appends readings to be returned first, in order; each sets the time.
  void Script(std::initializer_list<std::uint32_t> readings);

  // A scripted reading if any is left, else the time, which then moves on by the read step.
  std::uint32_t TickCount() override;
  // Records the pause and moves the clock on by it, wrapping at 2^32.
  void Sleep(std::uint32_t milliseconds) override;

  const std::vector<std::uint32_t>& readings() const { return readings_; }
  const std::vector<std::uint32_t>& sleeps() const { return sleeps_; }

 private:
  std::uint32_t now_ = 0;
  std::uint32_t readStep_ = 0;
  std::deque<std::uint32_t> script_;
  std::vector<std::uint32_t> readings_;
  std::vector<std::uint32_t> sleeps_;
};

}  // namespace brellix
