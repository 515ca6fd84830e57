// The cost of polling the key state: the cost of one query (the pointer query
// the sampler uses, beside the keymap query), and the CPU time per second of a
// 10 ms polling loop, in this process and in the X server, beside a loop of the
// same period that only sleeps. CPU times come from /proc/<pid>/stat.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
#include "platform/x11/system_clock.h"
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

template <typename Pass>
void Loop(const char* name, pid_t server, Pass pass) {
  brellix::SystemPause pause;
  const double ownBefore = CpuSeconds(getpid());
  const double serverBefore = CpuSeconds(server);
  const auto start = Clock::now();
  long passes = 0;
  while (Clock::now() - start < kLoopTime) {
    pass();
    pause.Sleep(kPollPeriod);
    ++passes;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-26s %8.2f %12.2f %12.2f\n", name, passes / seconds,
              (CpuSeconds(getpid()) - ownBefore) / seconds * 1000, (CpuSeconds(server) - serverBefore) / seconds * 1000);
}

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

  TimeQuery("XQueryPointer (sampler)", [&] { sampler.Sample(); });
  TimeQuery("XQueryKeymap", [&] {
    char keys[32];
    XQueryKeymap(display, keys);
  });

  std::printf("\n%-26s %8s %12s %12s\n", "10 ms loop", "passes/s", "own ms CPU/s", "X ms CPU/s");
  Loop("sleep only", desktop.ServerPid(), [] {});
  Loop("sampler", desktop.ServerPid(), [&] { sampler.Sample(); });
  XCloseDisplay(display);
  return 0;
}
