// The cost of polling the key state: the cost of one sample (a keymap query and
// a pointer query) beside each query alone, and the CPU time per second, in this
// process and in the X server, of the real keying loop at Wait 10 beside a bare
// loop of the same period making the same two X queries per pass, and beside
// one that only sleeps. CPU times come from /proc/<pid>/stat.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
#include "x11_keying_rig.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kPollPeriod = 10;
constexpr std::chrono::seconds kLoopTime{20};
constexpr int kQueries = 20000;

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs the loop, which returns how many passes it made, and prints its figures.
template <typename RunLoop>
void Loop(const char* name, pid_t server, RunLoop runLoop) {
  const double ownBefore = CpuSeconds(getpid());
  const double serverBefore = CpuSeconds(server);
  const auto start = Clock::now();
  const long passes = runLoop();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-26s %8.2f %12.2f %12.2f\n", name, passes / seconds,
              (CpuSeconds(getpid()) - ownBefore) / seconds * 1000, (CpuSeconds(server) - serverBefore) / seconds * 1000);
}

template <typename Pass>
long PollFor(Pass pass) {
  brellix::SystemPause pause;
  const auto start = Clock::now();
  long passes = 0;
  while (Clock::now() - start < kLoopTime) {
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
  long count = 0;

 private:
  brellix::KeyStateSampler& inner_;
};

template <typename Query>
void TimeQuery(const char* name, Query query) {
  const auto start = Clock::now();
  for (int i = 0; i < kQueries; ++i) query();
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kQueries;
  std::printf("%-26s %8.1f us per query\n", name, us);
}

}  // namespace

int main() {
  brellix::e2e::Desktop::Options options;
  options.startTarget = false;
  brellix::e2e::Desktop desktop(options);
  auto opened = brellix::X11Session::Open(desktop.DisplayName());
  if (!opened.session) return 1;
  brellix::KeyStateSampler& sampler = opened.session->Sampler();
  Display* display = XOpenDisplay(desktop.DisplayName().c_str());
  const Window root = DefaultRootWindow(display);
  auto queryKeymap = [&] {
    char keys[32];
    XQueryKeymap(display, keys);
  };
  auto queryPointer = [&] {
    Window r = 0, c = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
  };

  TimeQuery("sampler (keymap + pointer)", [&] { sampler.Sample(); });
  TimeQuery("XQueryKeymap", queryKeymap);
  TimeQuery("XQueryPointer", queryPointer);

  std::printf("\n%-26s %8s %12s %12s\n", "Wait 10 loop", "passes/s", "own ms CPU/s", "X ms CPU/s");
  Loop("sleep only", desktop.ServerPid(), [] { return PollFor([] {}); });
  Loop("bare: the same X queries", desktop.ServerPid(), [&] {
    return PollFor([&] {
      queryKeymap();
      queryPointer();
    });
  });
  Loop("keying loop (RunKeyingLoop)", desktop.ServerPid(), [&] {
    brellix::modMorse data;
    data.settings = brellix::Settings{0, 2, 1, 100, 200, static_cast<std::int16_t>(kPollPeriod)};
    CountingSampler counting(sampler);
    brellix::bench::RunKeyingLoopFor(data, counting, opened.session->Sender(), kLoopTime);
    return counting.count;
  });
  XCloseDisplay(display);
  return 0;
}
