// startup_bench [RUNS]
// Starts Brellix and the floor program (one empty Qt window) RUNS times each on a
// private Xvfb, and reports the time from start to the first top-level window
// mapped, and the peak resident memory of the process up to then.
// The X side is watched through xcb: a MapNotify on the root window's children.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 10;
constexpr int kDisplayFd = 9;                             // Xvfb writes its display number here
constexpr auto kServerStartLimit = std::chrono::seconds(10);
constexpr auto kWindowLimit = std::chrono::seconds(20);   // a start slower than this is a failure
constexpr auto kSettle = std::chrono::milliseconds(200);  // after the window shows, before it ends

struct Sample {
  double milliseconds;
  long peakKilobytes;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "startup_bench: %s\n", why.c_str());
  std::exit(1);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int keepFd = -1) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execvpe(args[0], args.data(), env.data());
    _exit(127);
  }
  return pid;
}

// This process's environment with the given entries replacing or added to it.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(overrides.begin(), overrides.end(), [&](const std::string& o) {
      return o.substr(0, o.find('=')) == name;
    });
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

struct Server {
  pid_t pid = -1;
  std::string display;

  Server() {
    int fds[2];
    if (pipe(fds) != 0) Fail("pipe failed");
    if (fds[1] != kDisplayFd) {
      dup2(fds[1], kDisplayFd);
      close(fds[1]);
    }
    // -noreset: the server must not reset between two programs, when it has no client.
    pid = Spawn({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-nolisten", "tcp", "-noreset", "-screen",
                 "0", "1024x768x24"},
                Environment({}), kDisplayFd);
    close(kDisplayFd);
    std::string number;
    const auto deadline = Clock::now() + kServerStartLimit;
    char c = 0;
    while (Clock::now() < deadline && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) Fail("Xvfb did not report a display");
    display = ":" + number;
  }
  ~Server() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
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

  const auto start = Clock::now();
  const pid_t pid = Spawn({program}, Environment({"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                                   "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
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
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Fail("lost the program");
  return Sample{shownAfter, usage.ru_maxrss};
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  Server server;
  struct Subject {
    const char* name;
    const char* program;
  };
  const Subject subjects[] = {{"floor (one empty Qt window)", BRELLIX_FLOOR_PROGRAM}, {"brellix", BRELLIX_PROGRAM}};
  std::printf("%-30s %6s %14s %14s %16s\n", "program", "runs", "shown, median", "shown, min", "peak RSS, median");
  for (const Subject& subject : subjects) {
    Measure(subject.program, server.display);  // warm the file cache; not counted
    std::vector<double> times;
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
      const Sample s = Measure(subject.program, server.display);
      times.push_back(s.milliseconds);
      peaks.push_back(s.peakKilobytes);
    }
    std::printf("%-30s %6d %11.1f ms %11.1f ms %13ld KiB\n", subject.name, runs, Median(times),
                *std::min_element(times.begin(), times.end()), Median(peaks));
  }
  return 0;
}
