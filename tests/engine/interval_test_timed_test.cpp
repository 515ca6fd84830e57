// The interval test on a sampler that reads the input events: each edge since
// the last pass is judged at its own time, so a press shorter than its 10 ms
// pass is seen, and presses and pauses are measured from edge to edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interval_test.h"
#include "fake_interval_test_window.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"

namespace brellix {
namespace {

struct Edge {
  SampledSource source;
  bool down;
  std::uint32_t at;  // on the test's clock
};

// One pass: the reading taken with the sample, what it reads, the edges it
// tells, and the test box after it ("." for the ton).
struct Row {
  std::uint32_t at;
  bool shift;
  std::vector<Edge> edges;
  const char* shown;
};

std::string Shown(const std::string& dots) {
  std::string text;
  for (char c : dots) text += c == '.' ? "\xEF\xBD\xA5" : std::string(1, c);
  return text;
}

constexpr std::uint32_t T = 50000;
constexpr SampledSource kShift = SampledSource::Shift;
constexpr SampledSource kButton = SampledSource::LeftButton;

TEST(TimedIntervalTest, JudgesEachEdgeAtItsOwnTime) {
  const std::vector<Row> rows = {
      {T, false, {}, ""},
      // 4 ms between two passes: the first press of a test brings a blank.
      {T + 10, false, {{kShift, true, T + 3}, {kShift, false, T + 7}}, " ."},
      // 100 ms, though the passes that saw it down span 110: a ton.
      {T + 20, true, {{kShift, true, T + 12}}, " ."},
      {T + 130, false, {{kShift, false, T + 112}}, " .."},
      // 201 ms of silence ends at the press, told a pass late: a blank.
      {T + 320, false, {}, " .."},
      {T + 330, true, {{kShift, true, T + 313}}, " .. "},
      // A click of the button inside the Shift press is no press of its own.
      {T + 340, true, {{kButton, true, T + 333}, {kButton, false, T + 335}}, " .. "},
      {T + 450, false, {{kShift, false, T + 414}}, " .. -"},  // 101 ms
      // Two presses in one pass.
      {T + 550, false, {{kShift, true, T + 500}, {kShift, false, T + 510}, {kShift, true, T + 530},
                         {kShift, false, T + 540}}, " .. -.."},
  };
  test::FakeIntervalTestWindow window;
  ScriptedKeyStateSampler sampler;
  FakeClock clock;
  RecordingEventPump pump;
  IntervalTest test(window, {sampler, clock, clock, pump});
  test.Start();
  for (const Row& row : rows) {
    SCOPED_TRACE("pass at " + std::to_string(row.at));
    KeySample sample{false, row.shift, false};
    sample.edges.SetTimed();
    for (const Edge& edge : row.edges) sample.edges.Add({edge.source, edge.down, row.at - edge.at});
    sampler.Script(sample);
    clock.Set(row.at);
    test.Pass();
    EXPECT_EQ(window.text, Shown(row.shown));
  }
}

}  // namespace
}  // namespace brellix
