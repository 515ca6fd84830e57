// A window that is slow to read its events, for the X11 sender's tests and
// benchmarks: it takes the keyboard focus, then sleeps a while before each
// event it takes from the queue, whatever the event, and appends the text of
// every key press to a file. It reads the keymap the way a plain Xlib client
// does: the character of a key is looked up when the event is handled, and a
// mapping notice is followed with XRefreshKeyboardMapping.
//
//   slow_key_target <output file> <milliseconds per event>
//
// The output file is created empty once the window has the focus. The number
// of events handled so far is kept in <output file>.events, so a reader can
// tell when the window has caught up.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output file> <milliseconds per event>\n", argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  const std::chrono::milliseconds perEvent(std::atoi(argv[2]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 120, 0, 0, 0);
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XMapRaised(display, window);
  for (XEvent event; XWindowEvent(display, window, StructureNotifyMask, &event), event.type != MapNotify;) {
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  // Written through a temporary name, so that a reader never sees a half-made start.
  std::FILE* file = std::fopen((output + ".part").c_str(), "wb");
  if (file == nullptr || std::rename((output + ".part").c_str(), output.c_str()) != 0) return 1;
  const std::string events = output + ".events";
  for (unsigned long handled = 1;; ++handled) {
    XEvent event;
    XNextEvent(display, &event);
    std::this_thread::sleep_for(perEvent);
    if (std::FILE* count = std::fopen(events.c_str(), "w")) {
      std::fprintf(count, "%lu\n", handled);
      std::fclose(count);
    }
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
    } else if (event.type == KeyPress) {
      KeySym keysym = NoSymbol;
      char ignored[32];
      XLookupString(&event.xkey, ignored, sizeof ignored, &keysym, nullptr);
      char text[8] = {};
      if (xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), text, sizeof text) > 1) {
        std::fputs(text, file);
        std::fflush(file);
      }
    }
  }
}
