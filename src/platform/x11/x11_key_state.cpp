// The key state is read from the keys themselves: one XQueryKeymap gives every
// key that is physically down, and the keys that count as Shift or Ctrl are those
// bound to Shift_L, Shift_R, Control_L or Control_R in the live keymap. A
// modifier that StickyKeys latched or locked, or a Shift Lock key, leaves the
// keys up, so it never reads as a press. The left button is the physical first
// button: XQueryPointer reports logical buttons, so its bit is the one the
// pointer map gives that button (a left-handed map makes it Button3). Both maps
// are read again whenever the server says they changed.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>

#include "platform/x11/x11_parts.h"

namespace brellix::x11 {
namespace {

using KeyBits = std::array<unsigned char, 32>;

struct KeysymsFree {
  void operator()(KeySym* symbols) const { XFree(symbols); }
};

bool AnyDown(const KeyBits& keys, const KeyBits& wanted) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if ((keys[i] & wanted[i]) != 0) return true;
  }
  return false;
}

void Mark(KeyBits& bits, int keycode) {
  bits[static_cast<std::size_t>(keycode / 8)] |= static_cast<unsigned char>(1U << (keycode % 8));
}

class KeyMapSampler final : public KeyStateSampler {
 public:
  KeyMapSampler(Display* display, MappingWatch& watch)
      : display_(display), root_(DefaultRootWindow(display)), watch_(watch) {
    ReadMaps();
  }

  KeySample Sample() override {
    if (watch_.Generation() != generation_) ReadMaps();
    KeyBits keys{};
    XQueryKeymap(display_, reinterpret_cast<char*>(keys.data()));
    return KeySample{AnyDown(keys, ctrlKeys_), AnyDown(keys, shiftKeys_), LeftButtonDown()};
  }

 private:
  bool LeftButtonDown() {
    if (leftButtonMask_ == 0) return false;  // the first button is switched off in the map
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // The mask is filled even when the pointer is on another screen.
    XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return (mask & leftButtonMask_) != 0;
  }

  void ReadMaps() {
    generation_ = watch_.Generation();
    shiftKeys_ = {};
    ctrlKeys_ = {};
    int low = 0, high = 0;
    XDisplayKeycodes(display_, &low, &high);
    int perKeycode = 0;
    std::unique_ptr<KeySym, KeysymsFree> symbols(
        XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &perKeycode));
    if (symbols) {
      for (int code = low; code <= high; ++code) {
        for (int i = 0; i < perKeycode; ++i) {
          const KeySym symbol = symbols.get()[(code - low) * perKeycode + i];
          if (symbol == XK_Shift_L || symbol == XK_Shift_R) Mark(shiftKeys_, code);
          if (symbol == XK_Control_L || symbol == XK_Control_R) Mark(ctrlKeys_, code);
        }
      }
    }
    // map[0] is the logical button that the first physical button gives.
    std::array<unsigned char, 256> map{};
    const int buttons = XGetPointerMapping(display_, map.data(), static_cast<int>(map.size()));
    const int logical = buttons > 0 ? map[0] : 0;
    constexpr unsigned int kButtonMasks[] = {0, Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
    leftButtonMask_ = logical >= 1 && logical <= 5 ? kButtonMasks[logical] : 0;
  }

  Display* display_;
  Window root_;
  MappingWatch& watch_;
  std::uint64_t generation_ = 0;
  KeyBits shiftKeys_{};
  KeyBits ctrlKeys_{};
  unsigned int leftButtonMask_ = Button1Mask;
};

}  // namespace

std::unique_ptr<KeyStateSampler> MakeKeyMapSampler(_XDisplay* display, MappingWatch& watch) {
  return std::make_unique<KeyMapSampler>(display, watch);
}

}  // namespace brellix::x11
