// brellix_xhold DISPLAY SOURCE MILLISECONDS [DELAY_MILLISECONDS]
// Holds one of shift_l, shift_r, ctrl_l, ctrl_r, button1 down for exactly the
// given time through XTest, after the given delay. The press and the release are
// each synced with the server; the length actually held (from the end of the
// press's sync to the end of the release's sync) is printed in milliseconds, for
// a loaded machine may sleep longer than asked.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DISPLAY SOURCE MILLISECONDS [DELAY_MILLISECONDS]\n", argv[0]);
    return 2;
  }
  const std::string source = argv[2];
  const long hold = std::strtol(argv[3], nullptr, 10);
  const long delay = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 0;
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

  timespec when{};
  clock_gettime(CLOCK_MONOTONIC, &when);
  AddMilliseconds(when, delay);
  SleepUntil(when);
  fake(true);
  timespec pressed{};
  clock_gettime(CLOCK_MONOTONIC, &pressed);
  when = pressed;
  AddMilliseconds(when, hold);
  SleepUntil(when);
  fake(false);
  timespec released{};
  clock_gettime(CLOCK_MONOTONIC, &released);
  XCloseDisplay(display);
  const double held = static_cast<double>(released.tv_sec - pressed.tv_sec) * 1e3 +
                      static_cast<double>(released.tv_nsec - pressed.tv_nsec) / 1e6;
  std::printf("%.3f\n", held);
  return 0;
}
