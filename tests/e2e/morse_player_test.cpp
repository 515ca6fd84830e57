// The Morse player of the harness against a real X server: the press and gap
// lengths it reports are the ones a poller of the key state sees, and its
// jitter stays within the bounds asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "platform/x11/x11_session.h"

namespace brellix {
namespace {

using e2e::KeyedCode;
using e2e::MorseTiming;
using e2e::Source;
using SteadyClock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollStep{2};
constexpr std::chrono::milliseconds kPollLimit{20000};

// Lengths of the presses and of the silences between them, as polling sees them.
struct Seen {
  std::vector<double> presses;
  std::vector<double> gaps;
  double longestStep = 0;
};

Seen PollPresses(KeyStateSampler& sampler, e2e::Playing& playing, std::size_t presses) {
  Seen seen;
  const auto start = SteadyClock::now();
  auto previous = start;
  std::optional<SteadyClock::time_point> edge;  // the last change seen
  bool down = false;
  while (seen.presses.size() < presses && SteadyClock::now() - start < kPollLimit) {
    const bool nowDown = sampler.Sample().AnySourceDown();
    const auto now = SteadyClock::now();
    seen.longestStep = std::max(seen.longestStep, std::chrono::duration<double, std::milli>(now - previous).count());
    previous = now;
    if (nowDown != down) {
      if (edge) {
        const double length = std::chrono::duration<double, std::milli>(now - *edge).count();
        (down ? seen.presses : seen.gaps).push_back(length);
      }
      edge = now;
      down = nowDown;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  playing.Wait();
  return seen;
}

e2e::Desktop::Options ServerOnly() {
  e2e::Desktop::Options options;
  options.startTarget = false;
  return options;
}

struct Reading {
  double tooLength;
  double charGap;
  const char* code;  // what a program with these times reads from the real lengths
};

struct PlayCase {
  const char* name;
  MorseTiming timing;
  Reading meant;    // times the code is played for
  Reading slower;   // times too slow for it
};

// "-･･ -･･" each time: two codes of a too and two tons.
const PlayCase kPlays[] = {
    {"roomy", MorseTiming{40, 350, 80, 900, 0, 1, 50}, {150, 400, "-･･ -･･"}, {400, 1000, "･･････"}},
    // 40 words a minute: a ton of 30 ms, a too of 90, gaps of 30 and 90.
    {"fortyWpmWithJitter", MorseTiming{30, 90, 30, 90, 0.12, 7, 50}, {60, 60, "-･･ -･･"},
     {150, 400, "･･････"}},
};
// By its name: the test's name in ctest holds what GoogleTest prints of the
// parameter, which must stay the same from build to build.
void PrintTo(const PlayCase& play, std::ostream* out) { *out << play.name; }

class MorsePlayerTest : public ::testing::TestWithParam<PlayCase> {};

TEST_P(MorsePlayerTest, ReportsTheLengthsAPollerSees) {
  const PlayCase& play = GetParam();
  e2e::Desktop desktop(ServerOnly());
  auto opened = X11Session::Open(desktop.DisplayName());
  ASSERT_TRUE(opened.session) << opened.error;

  e2e::Playing playing = desktop.Play(Source::CtrlRight, "-･･ -･･", play.timing);
  const Seen seen = PollPresses(opened.session->Sampler(), playing, 6);
  const std::optional<KeyedCode> keyed = playing.Wait();
  ASSERT_TRUE(keyed.has_value());
  ASSERT_EQ(keyed->signs.size(), 6U);
  ASSERT_EQ(seen.presses.size(), 6U) << e2e::Describe(*keyed);
  ASSERT_EQ(seen.gaps.size(), 5U);

  // Each edge is seen at the first poll after it: a length is off by at most
  // the longest step between two polls, plus a little for the server's turn.
  const double tolerance = seen.longestStep + 2.0;
  const double low = 1.0 - play.timing.jitter;
  const double high = 1.0 + play.timing.jitter;
  for (std::size_t i = 0; i < keyed->signs.size(); ++i) {
    SCOPED_TRACE(e2e::Describe(*keyed));
    const e2e::KeyedSign& sign = keyed->signs[i];
    const int asked = sign.too ? play.timing.too : play.timing.ton;
    EXPECT_GE(sign.askedPress, asked * low - 0.5);
    EXPECT_LE(sign.askedPress, asked * high + 0.5);
    EXPECT_GE(sign.press, sign.askedPress);
    EXPECT_NEAR(seen.presses[i], sign.press, tolerance) << "press " << i;
    if (i + 1 < keyed->signs.size()) {
      EXPECT_GE(sign.gap, sign.askedGap);
      EXPECT_NEAR(seen.gaps[i], sign.gap, tolerance) << "gap " << i;
    }
  }
  EXPECT_EQ(keyed->askedLead, play.timing.delay);
  EXPECT_GE(keyed->lead, play.timing.delay);
  EXPECT_EQ(keyed->signs.back().askedGap, 0);  // nothing kept after the last release
  // The signs meant, and what the real lengths make for two sets of times.
  std::string meant;
  for (const e2e::KeyedSign& sign : keyed->signs) meant += sign.too ? "-" : "･";
  EXPECT_EQ(meant, "-･･-･･");
  for (const Reading& reading : {play.meant, play.slower}) {
    EXPECT_EQ(e2e::CodeOf(*keyed, reading.tooLength, reading.charGap), reading.code)
        << reading.tooLength << "/" << reading.charGap << ": " << e2e::Describe(*keyed);
  }
}

std::string PlayName(const ::testing::TestParamInfo<PlayCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Plays, MorsePlayerTest, ::testing::ValuesIn(kPlays), PlayName);

TEST(MorsePlayer, JitterIsDrawnFromTheSeed) {
  e2e::Desktop desktop(ServerOnly());
  const MorseTiming timing{20, 60, 20, 60, 0.5, 42, 0};
  auto asked = [&](unsigned seed) {
    MorseTiming seeded = timing;
    seeded.seed = seed;
    const std::optional<KeyedCode> keyed = desktop.Play(Source::ShiftLeft, "････ ････ ", seeded).Wait();
    std::vector<int> lengths;
    if (!keyed) return lengths;
    for (const e2e::KeyedSign& sign : keyed->signs) {
      lengths.push_back(sign.askedPress);
      lengths.push_back(sign.askedGap);
    }
    return lengths;
  };
  const std::vector<int> first = asked(42);
  ASSERT_EQ(first.size(), 16U);
  EXPECT_EQ(asked(42), first);
  EXPECT_NE(asked(43), first);
  // Every length jittered by up to half of it, and not all alike.
  std::set<int> presses;
  for (std::size_t i = 0; i < first.size(); i += 2) {
    EXPECT_GE(first[i], 10);
    EXPECT_LE(first[i], 30);
    presses.insert(first[i]);
  }
  EXPECT_GE(presses.size(), 3U);
  EXPECT_FALSE(desktop.AnyKeyDown());
}

TEST(MorsePlayer, RejectsACodeWithOtherCharacters) {
  e2e::Desktop desktop(ServerOnly());
  EXPECT_THROW(desktop.Play(Source::ShiftLeft, "･x-"), std::runtime_error);
  EXPECT_THROW(desktop.Play(Source::ShiftLeft, "  "), std::runtime_error);
}

}  // namespace
}  // namespace brellix
