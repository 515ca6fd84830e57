#pragma once
// Judging a pass by the times of the edges its sample tells. Where the sampler
// reads input events, a pass first goes through each edge since the last pass
// at the edge's own time, on the state the edge leaves, and then judges the
// sample itself at the reading taken with it; so a press shorter than a pass
// is seen, and a press and a silence are measured from edge to edge. Where it
// polls, the pass judges the sample alone, taking its readings as it goes.

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/key_state.h"

namespace brellix {

// The loop's clock; while an edge or a timed sample is judged, held at its time.
class StepClock final : public Clock {
 public:
  explicit StepClock(Clock& clock) : clock_(clock) {}
  // Readings give `time` until Release.
  void Hold(std::uint32_t time) { held_ = time; }
  void Release() { held_.reset(); }
  // The time held, else a fresh reading of the loop's clock.
  std::uint32_t TickCount() override { return held_ ? *held_ : clock_.TickCount(); }
  // A fresh reading, held or not.
  std::uint32_t Fresh() { return clock_.TickCount(); }

 private:
  Clock& clock_;
  std::optional<std::uint32_t> held_;
};

// Modulo 2^32: `a` is earlier than `b` when the difference is less than half the clock's span.
inline bool TickBefore(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

// An edge's time on the loop's clock: `now` (the reading taken with the
// sample) less the edge's age, so never later than the sample. An edge told
// late, behind something the loop has already decided at `notBefore` (a press
// begun, a code finished), counts as of then: a decision is not undone.
inline std::uint32_t EdgeTime(std::uint32_t now, const SourceEdge& edge, std::optional<std::uint32_t> notBefore) {
  const std::uint32_t at = now - edge.ageMs;
  if (notBefore && TickBefore(at, *notBefore)) return *notBefore;
  return at;
}

// The states a timed sample went through since `before` (the last state
// judged): for each edge, the state before and after it and the edge itself.
template <typename Step>
void ForEachEdge(KeySample before, const KeySample& sample, Step step) {
  before.edges = {};
  before.otherKey = sample.otherKey;
  for (const SourceEdge& edge : sample.edges) {
    KeySample after = before;
    after.otherKey = sample.otherKey;
    after.SetDown(edge.source, edge.down);
    step(before, after, edge);
    before = after;
  }
}

}  // namespace brellix
