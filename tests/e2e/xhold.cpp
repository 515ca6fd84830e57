// brellix_xhold DISPLAY SOURCE DELAY PRESS [GAP PRESS]... [GAP]
// Plays presses of one of shift_l, shift_r, ctrl_l, ctrl_r, button1 through
// XTest: silent for DELAY milliseconds, held for PRESS, let go for GAP, held for
// the next PRESS, and so on; a last GAP is a silence kept after the last
// release. One process plays the whole run, so no process start falls between
// two presses. Every press and release is synced with the server, and each
// length is timed from the end of one sync to the end of the next; the lengths
// really kept are printed one per line, in the order of the arguments, for a
// loaded machine may sleep longer than asked.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Above the ordinary processes of a loaded machine, as a keyer's hand is; the
// helper sleeps nearly all the time, so it takes little from them.
constexpr int kRealTimePriority = 10;

void AddMilliseconds(timespec& t, long ms) {
  t.tv_sec += ms / 1000;
  t.tv_nsec += (ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
}

void SleepUntil(const timespec& when) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

double MillisecondsBetween(const timespec& from, const timespec& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

bool ParseLength(const char* text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DISPLAY SOURCE DELAY PRESS [GAP PRESS]... [GAP]\n", argv[0]);
    return 2;
  }
  const std::string source = argv[2];
  std::vector<long> lengths;
  for (int i = 3; i < argc; ++i) {
    long value = 0;
    if (!ParseLength(argv[i], value)) {
      std::fprintf(stderr, "not a length in milliseconds: %s\n", argv[i]);
      return 2;
    }
    lengths.push_back(value);
  }
  Display* display = XOpenDisplay(argv[1]);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open display %s\n", argv[1]);
    return 1;
  }
  KeySym keysym = NoSymbol;
  if (source == "shift_l") keysym = XK_Shift_L;
  if (source == "shift_r") keysym = XK_Shift_R;
  if (source == "ctrl_l") keysym = XK_Control_L;
  if (source == "ctrl_r") keysym = XK_Control_R;
  const bool button = source == "button1";
  const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (!button && keycode == 0) {
    std::fprintf(stderr, "unknown source %s\n", source.c_str());
    XCloseDisplay(display);
    return 2;
  }
  auto fake = [&](bool down) {
    if (button) {
      XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    } else {
      XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
    }
    XSync(display, False);
  };

  // Where real-time scheduling is not allowed the lengths are still measured.
  sched_param priority{};
  priority.sched_priority = kRealTimePriority;
  sched_setscheduler(0, SCHED_FIFO, &priority);

  // Each length starts where the previous one really ended, so a late edge
  // lengthens its own part and never shortens the next.
  std::vector<double> kept;
  timespec edge = Now();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    timespec when = edge;
    AddMilliseconds(when, lengths[i]);
    SleepUntil(when);
    if (i % 2 == 1) {
      fake(false);  // the press ends
    } else if (i + 1 < lengths.size()) {
      fake(true);  // the silence ends with the next press
    }
    const timespec now = Now();
    kept.push_back(MillisecondsBetween(edge, now));
    edge = now;
  }
  XCloseDisplay(display);
  for (double length : kept) std::printf("%.3f\n", length);
  return 0;
}
