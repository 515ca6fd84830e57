// brellix_xkeys DISPLAY INSTANCE FILE
// A window (WM_CLASS instance INSTANCE) that records every key pressed in it,
// one line per key appended to FILE, as a client sees the key when it gets to
// the event: the modifiers held, then the keysym name ("Alt+Ctrl+a", "Shift+A",
// "Break"). Presses of Shift, Ctrl and Alt themselves are left out. FILE.ready
// is created once the window is mapped. Events are read as they come, so a key
// typed through a keycode remapped for a moment is looked up while it still
// holds its symbol, as in any live client.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>

namespace {

bool IsHeldModifier(KeySym keysym) {
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return true;
    default: return false;
  }
}

std::string Describe(unsigned int state, KeySym keysym) {
  std::string line;
  if (state & Mod1Mask) line += "Alt+";
  if (state & ControlMask) line += "Ctrl+";
  if (state & ShiftMask) line += "Shift+";
  const char* name = XKeysymToString(keysym);
  line += name != nullptr ? name : "NoSymbol";
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DISPLAY INSTANCE FILE\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open display %s\n", argv[1]);
    return 1;
  }
  const std::string file = argv[3];
  FILE* out = std::fopen(file.c_str(), "a");
  if (out == nullptr) return 1;

  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 300, 300, 100, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XClassHint hint{};
  std::string instance = argv[2];
  std::string className = "BrellixKeys";
  hint.res_name = instance.data();
  hint.res_class = className.data();
  XSetClassHint(display, window, &hint);
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XMapWindow(display, window);

  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      if (FILE* ready = std::fopen((file + ".ready").c_str(), "w")) std::fclose(ready);
    } else if (event.type == KeyPress) {
      char text[16];
      KeySym keysym = NoSymbol;
      XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
      if (IsHeldModifier(keysym)) continue;
      std::fprintf(out, "%s\n", Describe(event.xkey.state, keysym).c_str());
      std::fflush(out);
    }
  }
}
