// startup_bench [RUNS] [bus|nobus] [ANOTHER_BRELLIX]
// Starts Brellix and the floor program (a Qt window with the main window's
// Japanese text) RUNS times each, interleaved, on a private Xvfb, and reports
// the time from start to the first top-level window mapped, the peak resident
// memory of the process until it has settled, and the shared libraries it has
// loaded then, each as min / median / max, with Brellix's ratio to the floor.
// The X side is watched through xcb: a MapNotify on the root window's children.
// Without "bus" the programs have no session bus; with it, both get a private
// session bus of the benchmark's own, as on a user's desktop. Both get a private
// runtime folder in memory (XDG_RUNTIME_DIR), as a desktop session's is. Another
// build of the program, named by its path, runs in the same rounds for a before/after.

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "spread.h"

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
  long libraries;
};

// The shared libraries mapped into the process now.
long LibrariesOf(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos) libraries.insert(line.substr(path));
  }
  return static_cast<long>(libraries.size());
}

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
Sample Measure(const std::string& program, const std::string& display, const std::string& bus,
               const std::string& runtime) {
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
                                {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + bus,
                                 "XDG_RUNTIME_DIR=" + runtime});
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
  const long libraries = LibrariesOf(child.Pid());
  kill(child.Pid(), SIGTERM);
  child.Wait();
  if (child.PeakKilobytes() < 0) Fail("lost the program");
  return Sample{shownAfter, child.PeakKilobytes(), libraries};
}

}  // namespace

int main(int argc, char* argv[]) try {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  const bool withBus = argc > 2 && std::string(argv[2]) == "bus";
  // -noreset (the harness's default): the server must not reset between two programs.
  Desktop::Options noTarget;
  noTarget.startTarget = false;
  Desktop server(noTarget);
  // In memory, private, as a desktop session's runtime folder is (a tmpfs under /run/user).
  const std::string memory = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string runtime = memory + "/startup-bench-XXXXXX";
  if (mkdtemp(runtime.data()) == nullptr) Fail("no runtime folder");
  struct RemovedAtEnd {
    std::string folder;
    ~RemovedAtEnd() { std::filesystem::remove_all(folder); }
  } removed{runtime};
  std::string bus = "disabled:";
  ChildProcess busDaemon;
  if (withBus) {
    int pipes[2];
    if (pipe(pipes) != 0) Fail("no pipe");
    const std::string addressFd = std::to_string(pipes[1]);
    busDaemon = ChildProcess::Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=" + addressFd});
    close(pipes[1]);
    char address[512] = {};
    const ssize_t got = read(pipes[0], address, sizeof address - 1);
    close(pipes[0]);
    if (got <= 0) Fail("the session bus did not start");
    bus = std::string(address, static_cast<std::size_t>(got));
    bus.erase(bus.find_last_not_of("\n") + 1);
  }
  struct Subject {
    Subject(std::string subjectName, std::string path) : name(std::move(subjectName)), program(std::move(path)) {}
    std::string name;
    std::string program;
    std::vector<double> times, peaks, libraries, timePercent, peakPercent;
  };
  std::vector<Subject> subjects;
  subjects.emplace_back("floor (a Qt window with the same Japanese text)", BRELLIX_FLOOR_PROGRAM);
  subjects.emplace_back("brellix", BRELLIX_PROGRAM);
  if (argc > 3) subjects.emplace_back(std::string("brellix at ") + argv[3], argv[3]);
  for (Subject& subject : subjects) Measure(subject.program, server.DisplayName(), bus, runtime);  // warm the file cache
  const std::size_t count = subjects.size();
  for (int i = 0; i < runs; ++i) {
    // The order turns each run, so none always starts on a freshly used cache.
    for (std::size_t k = 0; k < count; ++k) {
      Subject& subject = subjects[(k + static_cast<std::size_t>(i)) % count];
      const Sample s = Measure(subject.program, server.DisplayName(), bus, runtime);
      subject.times.push_back(s.milliseconds);
      subject.peaks.push_back(static_cast<double>(s.peakKilobytes));
      subject.libraries.push_back(static_cast<double>(s.libraries));
    }
    for (std::size_t k = 1; k < count; ++k) {
      subjects[k].timePercent.push_back(100 * subjects[k].times.back() / subjects[0].times.back());
      subjects[k].peakPercent.push_back(100 * subjects[k].peaks.back() / subjects[0].peaks.back());
    }
  }
  std::printf("%s\n", withBus ? "with a private session bus" : "without a session bus");
  std::printf("%d runs each, interleaved%13s %10s %10s\n", runs, "min", "median", "max");
  for (const Subject& subject : subjects) {
    std::printf("%s\n", subject.name.c_str());
    brellix::bench::PrintSpread("shown after (ms)", subject.times, 1);
    brellix::bench::PrintSpread("peak RSS (KiB)", subject.peaks, 1);
    brellix::bench::PrintSpread("shared libraries", subject.libraries, 1);
    if (subject.timePercent.empty()) continue;
    brellix::bench::PrintSpread("shown, % of the floor", subject.timePercent, 1);
    brellix::bench::PrintSpread("peak RSS, % of the floor", subject.peakPercent, 1);
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "startup_bench: %s\n", e.what());
  return 1;
}
