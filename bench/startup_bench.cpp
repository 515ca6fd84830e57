// startup_bench [RUNS]
// Starts Brellix and the floor program (one empty Qt window) RUNS times each on a
// private Xvfb, and reports the time from start to the first top-level window
// mapped, and the peak resident memory of the process up to then.
// The X side is watched through xcb: a MapNotify on the root window's children.

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using brellix::e2e::ChildProcess;
using brellix::e2e::Desktop;

constexpr int kDefaultRuns = 10;
constexpr auto kWindowLimit = std::chrono::seconds(20);   // a start slower than this is a failure
constexpr auto kSettle = std::chrono::milliseconds(200);  // after the window shows, before it ends

struct Sample {
  double milliseconds;
  long peakKilobytes;
};

// Thrown, so that the server and the program are stopped on the way out.
[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// While alive, this process's stdout and stderr go to /dev/null, and so do those
// of a program started meanwhile: the programs' own messages are no part of the report.
class SilencedOutput {
 public:
  SilencedOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    savedErr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      close(devNull);
    }
  }
  ~SilencedOutput() {
    dup2(savedOut_, STDOUT_FILENO);
    dup2(savedErr_, STDERR_FILENO);
    close(savedOut_);
    close(savedErr_);
  }
  SilencedOutput(const SilencedOutput&) = delete;
  SilencedOutput& operator=(const SilencedOutput&) = delete;

 private:
  int savedOut_ = -1;
  int savedErr_ = -1;
};

// One start: the time until a top-level window of the program is mapped, and the
// peak memory of the process, which is ended once the window has settled.
Sample Measure(const std::string& program, const std::string& display) {
  xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(x)) Fail("cannot connect to " + display);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
  free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));  // the mask is in force

  auto start = Clock::now();
  ChildProcess child;
  {
    const SilencedOutput quiet;
    start = Clock::now();
    child = ChildProcess::Spawn({program},
                                {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:"});
  }
  double shownAfter = -1;
  const int fd = xcb_get_file_descriptor(x);
  while (shownAfter < 0) {
    if (Clock::now() - start > kWindowLimit) Fail(program + " showed no window in time");
    xcb_generic_event_t* event = xcb_poll_for_event(x);
    if (event == nullptr) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(fd, &readable);
      timeval tick{0, 10000};
      select(fd + 1, &readable, nullptr, nullptr, &tick);
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
      // Qt maps small helper windows too, but never with a size: only a real window counts.
      xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, mapped->window), nullptr);
      if (!mapped->override_redirect && geometry != nullptr && geometry->width > 10 && geometry->height > 10) {
        shownAfter = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
      free(geometry);
    }
    free(event);
  }
  xcb_disconnect(x);
  std::this_thread::sleep_for(kSettle);
  kill(child.Pid(), SIGTERM);
  child.Wait();
  if (child.PeakKilobytes() < 0) Fail("lost the program");
  return Sample{shownAfter, child.PeakKilobytes()};
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) try {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  // -noreset (the harness's default): the server must not reset between two programs.
  Desktop::Options noTarget;
  noTarget.startTarget = false;
  Desktop server(noTarget);
  struct Subject {
    const char* name;
    const char* program;
  };
  const Subject subjects[] = {{"floor (one empty Qt window)", BRELLIX_FLOOR_PROGRAM}, {"brellix", BRELLIX_PROGRAM}};
  std::printf("%-30s %6s %14s %14s %16s\n", "program", "runs", "shown, median", "shown, min", "peak RSS, median");
  for (const Subject& subject : subjects) {
    Measure(subject.program, server.DisplayName());  // warm the file cache; not counted
    std::vector<double> times;
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
      const Sample s = Measure(subject.program, server.DisplayName());
      times.push_back(s.milliseconds);
      peaks.push_back(s.peakKilobytes);
    }
    std::printf("%-30s %6d %11.1f ms %11.1f ms %13ld KiB\n", subject.name, runs, Median(times),
                *std::min_element(times.begin(), times.end()), Median(peaks));
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "startup_bench: %s\n", e.what());
  return 1;
}
