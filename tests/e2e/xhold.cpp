// brellix_xhold DISPLAY SOURCE DELAY PRESS [GAP PRESS]... [GAP]
// brellix_xhold DISPLAY --edges AT+SOURCE|AT-SOURCE...
// Plays presses of one of shift_l, shift_r, ctrl_l, ctrl_r, button1 through
// XTest: silent for DELAY milliseconds, held for PRESS, let go for GAP, held for
// the next PRESS, and so on; a last GAP is a silence kept after the last
// release. One process plays the whole run, so no process start falls between
// two presses. Every press and release is synced with the server, and each
// length is timed from the end of one sync to the end of the next; the lengths
// really kept are printed one per line, in the order of the arguments, for a
// loaded machine may sleep longer than asked.
//
// With --edges it plays presses (+) and releases (-) of several sources, each
// AT milliseconds after the start (in the order given, the times never going
// back), as two switches or a paddle's two sides are keyed; it prints the time
// from the start at which each edge was really made, one per line.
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

// One source's presses and releases, made through XTest and synced with the server.
class FakeSource {
 public:
  FakeSource(Display* display, const std::string& name) : display_(display), button_(name == "button1") {
    KeySym keysym = NoSymbol;
    if (name == "shift_l") keysym = XK_Shift_L;
    if (name == "shift_r") keysym = XK_Shift_R;
    if (name == "ctrl_l") keysym = XK_Control_L;
    if (name == "ctrl_r") keysym = XK_Control_R;
    keycode_ = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  }
  bool Known() const { return button_ || keycode_ != 0; }
  void Fake(bool down) const {
    if (button_) {
      XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    } else {
      XTestFakeKeyEvent(display_, keycode_, down ? True : False, CurrentTime);
    }
    XSync(display_, False);
  }

 private:
  Display* display_;
  bool button_;
  KeyCode keycode_ = 0;
};

// Where real-time scheduling is not allowed the lengths are still measured.
void RaisePriority() {
  sched_param priority{};
  priority.sched_priority = kRealTimePriority;
  sched_setscheduler(0, SCHED_FIFO, &priority);
}

int PlayLengths(Display* display, const FakeSource& source, const std::vector<long>& lengths) {
  RaisePriority();
  // Each length starts where the previous one really ended, so a late edge
  // lengthens its own part and never shortens the next.
  std::vector<double> kept;
  timespec edge = Now();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    timespec when = edge;
    AddMilliseconds(when, lengths[i]);
    SleepUntil(when);
    if (i % 2 == 1) {
      source.Fake(false);  // the press ends
    } else if (i + 1 < lengths.size()) {
      source.Fake(true);  // the silence ends with the next press
    }
    const timespec now = Now();
    kept.push_back(MillisecondsBetween(edge, now));
    edge = now;
  }
  XCloseDisplay(display);
  for (double length : kept) std::printf("%.3f\n", length);
  return 0;
}

struct Edge {
  long at = 0;
  bool down = false;
  std::size_t source = 0;  // into the sources played
};

int PlayEdges(Display* display, int count, char** arguments) {
  std::vector<std::string> names;
  std::vector<FakeSource> sources;
  std::vector<Edge> edges;
  for (int i = 0; i < count; ++i) {
    const std::string argument = arguments[i];
    const std::size_t sign = argument.find_first_of("+-");
    Edge edge;
    if (sign == std::string::npos || !ParseLength(argument.substr(0, sign).c_str(), edge.at) ||
        (!edges.empty() && edge.at < edges.back().at)) {
      std::fprintf(stderr, "not an edge at a time after the last: %s\n", argument.c_str());
      XCloseDisplay(display);
      return 2;
    }
    edge.down = argument[sign] == '+';
    const std::string name = argument.substr(sign + 1);
    std::size_t index = 0;
    while (index < names.size() && names[index] != name) ++index;
    if (index == names.size()) {
      names.push_back(name);
      sources.emplace_back(display, name);
      if (!sources.back().Known()) {
        std::fprintf(stderr, "unknown source %s\n", name.c_str());
        XCloseDisplay(display);
        return 2;
      }
    }
    edge.source = index;
    edges.push_back(edge);
  }
  RaisePriority();
  // Every edge is timed from the start, so a late one delays no other.
  std::vector<double> made;
  const timespec start = Now();
  for (const Edge& edge : edges) {
    timespec when = start;
    AddMilliseconds(when, edge.at);
    SleepUntil(when);
    sources[edge.source].Fake(edge.down);
    made.push_back(MillisecondsBetween(start, Now()));
  }
  XCloseDisplay(display);
  for (double at : made) std::printf("%.3f\n", at);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool edges = argc >= 3 && std::string(argv[2]) == "--edges";
  if (argc < (edges ? 4 : 5)) {
    std::fprintf(stderr, "usage: %s DISPLAY SOURCE DELAY PRESS [GAP PRESS]... [GAP]\n", argv[0]);
    std::fprintf(stderr, "       %s DISPLAY --edges AT+SOURCE|AT-SOURCE...\n", argv[0]);
    return 2;
  }
  std::vector<long> lengths;
  for (int i = 3; i < argc && !edges; ++i) {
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
  if (edges) return PlayEdges(display, argc - 3, argv + 3);
  const FakeSource source(display, argv[2]);
  if (!source.Known()) {
    std::fprintf(stderr, "unknown source %s\n", argv[2]);
    XCloseDisplay(display);
    return 2;
  }
  return PlayLengths(display, source, lengths);
}
