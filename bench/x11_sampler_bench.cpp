// The cost of polling the key state. First the time of one sample beside one
// XQueryPointer and one XQueryKeymap; then the CPU time per second, in this
// process and in the X server, of the real keying loop at Wait 10 with nothing
// pressed, beside a bare loop of the same period making one XQueryPointer a
// pass and a bare loop that only sleeps. The three loops run interleaved (the
// order turns each round), and each figure is given as min / median / max over
// the rounds, with the keying loop's ratio to the one-query loop per round.
// CPU times are the processes' CPU clocks (clock_getcpuclockid).
//
//   x11_sampler_bench [rounds (5)] [seconds per loop (60)]
#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"
#include "spread.h"
#include "x11_keying_rig.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kPollPeriod = 10;
constexpr int kQueries = 20000;

double CpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec now{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Figures {
  double passesPerSecond = 0;
  double ownMsPerSecond = 0;
  double serverMsPerSecond = 0;
};

// Runs the loop, which returns how many passes it made.
Figures Measure(pid_t server, const std::function<long()>& runLoop) {
  const double ownBefore = CpuSeconds(getpid());
  const double serverBefore = CpuSeconds(server);
  const auto start = Clock::now();
  const long passes = runLoop();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {passes / seconds, (CpuSeconds(getpid()) - ownBefore) / seconds * 1000,
          (CpuSeconds(server) - serverBefore) / seconds * 1000};
}

template <typename Pass>
long PollFor(std::chrono::milliseconds length, Pass pass) {
  brellix::SystemPause pause;
  const auto start = Clock::now();
  long passes = 0;
  while (Clock::now() - start < length) {
    pass();
    pause.Sleep(kPollPeriod);
    ++passes;
  }
  return passes;
}

// Counts the samples the keying loop takes: one per pass.
class CountingSampler final : public brellix::KeyStateSampler {
 public:
  explicit CountingSampler(brellix::KeyStateSampler& inner) : inner_(inner) {}
  brellix::KeySample Sample() override {
    ++count;
    return inner_.Sample();
  }
  void SamplingStopped() override { inner_.SamplingStopped(); }
  long count = 0;

 private:
  brellix::KeyStateSampler& inner_;
};

template <typename Query>
void TimeQuery(const char* name, Query query) {
  const auto start = Clock::now();
  for (int i = 0; i < kQueries; ++i) query();
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kQueries;
  std::printf("%-28s %8.2f us each\n", name, us);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::chrono::milliseconds length{(argc > 2 ? std::max(1, std::atoi(argv[2])) : 60) * 1000};

  brellix::e2e::Desktop::Options options;
  options.startTarget = false;
  brellix::e2e::Desktop desktop(options);
  auto opened = brellix::X11Session::Open(desktop.DisplayName());
  if (!opened.session) return 1;
  brellix::KeyStateSampler& sampler = opened.session->Sampler();
  Display* display = XOpenDisplay(desktop.DisplayName().c_str());
  const Window root = DefaultRootWindow(display);
  auto queryKeymap = [&] {
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
  };
  auto queryPointer = [&] {
    Window r = 0, c = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
  };

  TimeQuery("sample (Sample)", [&] { sampler.Sample(); });
  sampler.SamplingStopped();
  TimeQuery("XQueryPointer", queryPointer);
  TimeQuery("XQueryKeymap", queryKeymap);

  struct Loop {
    const char* name;
    std::function<long()> run;
    std::vector<double> own, server, passes;
  };
  std::vector<Loop> loops;
  loops.push_back({"sleep only", [&] { return PollFor(length, [] {}); }, {}, {}, {}});
  loops.push_back({"one XQueryPointer a pass", [&] { return PollFor(length, queryPointer); }, {}, {}, {}});
  loops.push_back({"keying loop, idle",
                   [&] {
                     brellix::modMorse data;
                     data.settings = brellix::Settings{0, 2, 1, 100, 200, static_cast<std::int16_t>(kPollPeriod)};
                     CountingSampler counting(sampler);
                     brellix::bench::RunKeyingLoopFor(data, counting, opened.session->Sender(), length);
                     return counting.count;
                   },
                   {},
                   {},
                   {}});

  std::printf("\nWait %u ms, %d rounds of %lld s per loop, interleaved\n", kPollPeriod, rounds,
              static_cast<long long>(length.count() / 1000));
  std::printf("%-6s %-26s %9s %14s %14s\n", "round", "loop", "passes/s", "own ms CPU/s", "X ms CPU/s");
  std::vector<double> ownRatio, serverRatio;
  for (int round = 0; round < rounds; ++round) {
    std::array<Figures, 3> figures{};
    for (std::size_t k = 0; k < loops.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(round)) % loops.size();
      figures[i] = Measure(desktop.ServerPid(), loops[i].run);
      loops[i].own.push_back(figures[i].ownMsPerSecond);
      loops[i].server.push_back(figures[i].serverMsPerSecond);
      loops[i].passes.push_back(figures[i].passesPerSecond);
      std::printf("%-6d %-26s %9.2f %14.3f %14.3f\n", round + 1, loops[i].name, figures[i].passesPerSecond,
                  figures[i].ownMsPerSecond, figures[i].serverMsPerSecond);
      std::fflush(stdout);
    }
    ownRatio.push_back(figures[2].ownMsPerSecond / figures[1].ownMsPerSecond);
    serverRatio.push_back(figures[2].serverMsPerSecond / figures[1].serverMsPerSecond);
  }

  std::printf("\n%-26s %10s %10s %10s\n", "", "min", "median", "max");
  for (const Loop& loop : loops) {
    std::printf("%s\n", loop.name);
    brellix::bench::PrintSpread("passes/s", loop.passes, 3);
    brellix::bench::PrintSpread("own ms CPU/s", loop.own, 3);
    brellix::bench::PrintSpread("X ms CPU/s", loop.server, 3);
  }
  std::printf("keying loop / one-query loop, per round\n");
  brellix::bench::PrintSpread("own CPU", ownRatio, 3);
  brellix::bench::PrintSpread("X server CPU", serverRatio, 3);
  XCloseDisplay(display);
  return 0;
}
