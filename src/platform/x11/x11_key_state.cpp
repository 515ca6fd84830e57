// The key state is read with one XQueryPointer per pass: its mask carries Shift,
// Control and Button1 of the core state, so either Shift, either Ctrl and the left
// button are seen in a single round trip, whatever the layout and the focus.
#include <X11/Xlib.h>

#include "platform/x11/x11_parts.h"

namespace brellix::x11 {
namespace {

class PointerMaskSampler final : public KeyStateSampler {
 public:
  explicit PointerMaskSampler(Display* display)
      : display_(display), root_(DefaultRootWindow(display)) {}

  KeySample Sample() override {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    // The mask is filled even when the pointer is on another screen.
    XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return KeySample{(mask & ControlMask) != 0, (mask & ShiftMask) != 0, (mask & Button1Mask) != 0};
  }

 private:
  Display* display_;
  Window root_;
};

}  // namespace

std::unique_ptr<KeyStateSampler> MakePointerMaskSampler(_XDisplay* display) {
  return std::make_unique<PointerMaskSampler>(display);
}

}  // namespace brellix::x11
