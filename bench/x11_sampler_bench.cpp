// The cost of polling the key state. First the time of one sample beside one
// XQueryPointer and one XQueryKeymap; then the CPU time per second, in this
// process and in the X server, and the wake-ups per second of this process, of
// the real keying loop at Wait 10 with nothing pressed, beside bare loops of
// the same period: one that reads the raw input events the sampler selects
// (on a connection of its own, without a round trip), one making one
// XQueryPointer a pass, and one that only sleeps. The loops run interleaved
// (the order turns each round), and each figure is given as min / median / max
// over the rounds, with the keying loop's ratio to the bare loops per round.
// Each loop is measured from the end of its first pass, so that what the
// keying loop does once at its start (reading the state and the keymap
// afresh, a handful of round trips) is left out of its idle cost.
// CPU times are the processes' CPU clocks (clock_getcpuclockid); wake-ups are
// the voluntary context switches of this process (getrusage), each pass one sleep.
//
//   x11_sampler_bench [rounds (5)] [seconds per loop (60)] [only this loop's number]
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_key_state.h"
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

// The times this process gave up the processor of its own accord: each a wake-up
// after it (a preemption by another process is not one of ours).
long ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

struct Figures {
  double passesPerSecond = 0;
  double ownMsPerSecond = 0;
  double serverMsPerSecond = 0;
  double wakeupsPerSecond = 0;
};

// The readings a loop's figures start from.
struct Snapshot {
  double own = 0;
  double server = 0;
  long switches = 0;
  Clock::time_point at;
};

pid_t gServer = 0;
// Taken by a loop once its first pass is over: what a loop does once as it
// starts (the keying loop reads the state and the keymap) is not its idle cost.
std::optional<Snapshot> gSteady;

void SteadyFromHere() {
  gSteady = Snapshot{CpuSeconds(getpid()), CpuSeconds(gServer), ContextSwitches(), Clock::now()};
}

// Runs the loop, which returns how many passes it made; the figures count from
// the end of its first pass.
Figures Measure(const std::function<long()>& runLoop) {
  gSteady.reset();
  const long passes = runLoop();
  const Snapshot from = gSteady.value_or(Snapshot{});
  const double seconds = std::chrono::duration<double>(Clock::now() - from.at).count();
  return {static_cast<double>(passes - 1) / seconds, (CpuSeconds(getpid()) - from.own) / seconds * 1000,
          (CpuSeconds(gServer) - from.server) / seconds * 1000,
          static_cast<double>(ContextSwitches() - from.switches) / seconds};
}

// A connection that selects the raw events the sampler selects, on the root
// window through the master devices, and reads what has arrived without a round trip.
class RawEventReader {
 public:
  explicit RawEventReader(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    int event = 0, error = 0;
    XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error);
    int major = 2, minor = 2;
    XIQueryVersion(display_, &major, &minor);
  }
  ~RawEventReader() { XCloseDisplay(display_); }
  RawEventReader(const RawEventReader&) = delete;
  RawEventReader& operator=(const RawEventReader&) = delete;

  void Select(bool on) {
    brellix::x11::SelectSourceEvents(display_, on);
    XSync(display_, False);
  }

  void Read() {
    while (XEventsQueued(display_, QueuedAfterReading) > 0) {
      XEvent event{};
      XNextEvent(display_, &event);
      if (event.type == GenericEvent && event.xcookie.extension == opcode_ &&
          XGetEventData(display_, &event.xcookie) == True) {
        XFreeEventData(display_, &event.xcookie);
      }
    }
  }

 private:
  Display* display_;
  int opcode_ = -1;
};

template <typename Pass>
long PollFor(std::chrono::milliseconds length, Pass pass) {
  brellix::SystemPause pause;
  const auto start = Clock::now();
  long passes = 0;
  while (Clock::now() - start < length) {
    pass();
    pause.Sleep(kPollPeriod);
    if (++passes == 1) SteadyFromHere();
  }
  return passes;
}

// Counts the samples the keying loop takes: one per pass.
class CountingSampler final : public brellix::KeyStateSampler {
 public:
  explicit CountingSampler(brellix::KeyStateSampler& inner) : inner_(inner) {}
  brellix::KeySample Sample() override {
    // The first pass, which read the state afresh, is over.
    if (++count == 2) SteadyFromHere();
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
  gServer = desktop.ServerPid();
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

  RawEventReader rawEvents(desktop.DisplayName());

  // One loop alone (its number from 0), for a profiler: nothing else runs.
  const int only = argc > 3 ? std::atoi(argv[3]) : -1;
  if (only < 0) {
    TimeQuery("sample (Sample)", [&] { sampler.Sample(); });
    sampler.SamplingStopped();
    TimeQuery("XQueryPointer", queryPointer);
    TimeQuery("XQueryKeymap", queryKeymap);
  }

  struct Loop {
    const char* name;
    std::function<long()> run;
    std::vector<double> own, server, passes, wakeups;
  };
  std::vector<Loop> loops;
  loops.push_back({"sleep only", [&] { return PollFor(length, [] {}); }, {}, {}, {}, {}});
  loops.push_back({"one XQueryPointer a pass", [&] { return PollFor(length, queryPointer); }, {}, {}, {}, {}});
  loops.push_back({"raw events read a pass",
                   [&] {
                     rawEvents.Select(true);
                     const long passes = PollFor(length, [&] { rawEvents.Read(); });
                     rawEvents.Select(false);
                     rawEvents.Read();
                     return passes;
                   },
                   {}, {}, {}, {}});
  loops.push_back({"keying loop, idle",
                   [&] {
                     brellix::modMorse data;
                     data.settings = brellix::Settings{0, 2, 1, 100, 200, static_cast<std::int16_t>(kPollPeriod)};
                     CountingSampler counting(sampler);
                     brellix::bench::RunKeyingLoopFor(data, counting, opened.session->Sender(), length);
                     return counting.count;
                   },
                   {}, {}, {}, {}});
  constexpr std::size_t kQueryLoop = 1;
  constexpr std::size_t kRawLoop = 2;
  constexpr std::size_t kKeyingLoop = 3;

  std::printf("\nWait %u ms, %d rounds of %lld s per loop, interleaved\n", kPollPeriod, rounds,
              static_cast<long long>(length.count() / 1000));
  std::printf("%-6s %-26s %9s %14s %14s %10s\n", "round", "loop", "passes/s", "own ms CPU/s", "X ms CPU/s",
              "wakeups/s");
  std::vector<double> ownRatio, serverRatio, ownRawRatio, serverRawRatio;
  for (int round = 0; round < rounds; ++round) {
    std::vector<Figures> figures(loops.size());
    for (std::size_t k = 0; k < loops.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(round)) % loops.size();
      if (only >= 0 && i != static_cast<std::size_t>(only)) continue;
      figures[i] = Measure(loops[i].run);
      loops[i].own.push_back(figures[i].ownMsPerSecond);
      loops[i].server.push_back(figures[i].serverMsPerSecond);
      loops[i].passes.push_back(figures[i].passesPerSecond);
      loops[i].wakeups.push_back(figures[i].wakeupsPerSecond);
      std::printf("%-6d %-26s %9.2f %14.3f %14.3f %10.2f\n", round + 1, loops[i].name, figures[i].passesPerSecond,
                  figures[i].ownMsPerSecond, figures[i].serverMsPerSecond, figures[i].wakeupsPerSecond);
      std::fflush(stdout);
    }
    if (only >= 0) continue;
    ownRatio.push_back(figures[kKeyingLoop].ownMsPerSecond / figures[kQueryLoop].ownMsPerSecond);
    serverRatio.push_back(figures[kKeyingLoop].serverMsPerSecond / figures[kQueryLoop].serverMsPerSecond);
    ownRawRatio.push_back(figures[kKeyingLoop].ownMsPerSecond / figures[kRawLoop].ownMsPerSecond);
    serverRawRatio.push_back(figures[kKeyingLoop].serverMsPerSecond / figures[kRawLoop].serverMsPerSecond);
  }
  if (only >= 0) return 0;

  std::printf("\n%-26s %10s %10s %10s\n", "", "min", "median", "max");
  for (const Loop& loop : loops) {
    std::printf("%s\n", loop.name);
    brellix::bench::PrintSpread("passes/s", loop.passes, 3);
    brellix::bench::PrintSpread("own ms CPU/s", loop.own, 3);
    brellix::bench::PrintSpread("X ms CPU/s", loop.server, 3);
    brellix::bench::PrintSpread("wake-ups/s", loop.wakeups, 2);
  }
  std::printf("keying loop / raw-event loop, per round\n");
  brellix::bench::PrintSpread("own CPU", ownRawRatio, 3);
  brellix::bench::PrintSpread("X server CPU", serverRawRatio, 3);
  std::printf("keying loop / one-query loop, per round\n");
  brellix::bench::PrintSpread("own CPU", ownRatio, 3);
  brellix::bench::PrintSpread("X server CPU", serverRatio, 3);
  XCloseDisplay(display);
  return 0;
}
