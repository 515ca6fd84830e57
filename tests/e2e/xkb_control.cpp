/*
 * Runs every request over one Display connection, opened in the constructor and closed in the
 * destructor. Methods that change server state end with XSync, so the server has handled the
 * request before they return and a test can look at its effect at once. The state queries wait for
 * the server's reply and need no sync.
 */
#include "xkb_control.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace brellix::e2e {

struct XkbControl::Impl {
  Display* display = nullptr;
};

XkbControl::XkbControl(const std::string& display) : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(display.c_str());
  // After a throw here the destructor does not run, so XCloseDisplay never gets the null display;
  // impl_ still frees its memory.
  if (impl_->display == nullptr) throw std::runtime_error("xkb control: cannot open display " + display);
}

XkbControl::~XkbControl() { XCloseDisplay(impl_->display); }

void XkbControl::SetStickyKeys(bool on) {
  XkbChangeEnabledControls(impl_->display, XkbUseCoreKbd, XkbStickyKeysMask, on ? XkbStickyKeysMask : 0);
  XSync(impl_->display, False);
}

bool XkbControl::StickyKeysOn() {
  XkbDescPtr desc = XkbAllocKeyboard();
  // False also stands for a failed allocation or query, not just for StickyKeys being off.
  if (desc == nullptr) return false;
  // XkbGetControls fills desc->ctrls, so its success has to be tested before ctrls is read.
  const bool on = XkbGetControls(impl_->display, XkbAllControlsMask, desc) == Success &&
                  (desc->ctrls->enabled_ctrls & XkbStickyKeysMask) != 0;
  XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
  return on;
}

unsigned XkbControl::Latched() {
  XkbStateRec state{};
  XkbGetState(impl_->display, XkbUseCoreKbd, &state);
  return state.latched_mods;
}

unsigned XkbControl::Locked() {
  XkbStateRec state{};
  XkbGetState(impl_->display, XkbUseCoreKbd, &state);
  return state.locked_mods;
}

void XkbControl::Lock(unsigned mask, unsigned values) {
  XkbLockModifiers(impl_->display, XkbUseCoreKbd, mask, values);
  XSync(impl_->display, False);
}

void XkbControl::SetPointerMapping(const std::vector<unsigned char>& map) {
  // The server takes a map only for all its buttons at once.
  unsigned char current[256] = {};
  const int buttons = XGetPointerMapping(impl_->display, current, 256);
  // With ten buttons and a map of {3, 2}, only the first two entries change and all ten go back;
  // entries beyond the last button are ignored.
  for (std::size_t i = 0; i < map.size() && static_cast<int>(i) < buttons; ++i) current[i] = map[i];
  XSetPointerMapping(impl_->display, current, buttons);
  XSync(impl_->display, False);
}

void XkbControl::FakeButton(int physicalButton, bool down) {
  XTestFakeButtonEvent(impl_->display, static_cast<unsigned>(physicalButton), down ? True : False, CurrentTime);
  XSync(impl_->display, False);
}

void XkbControl::FakeKey(int keycode, bool down) {
  XTestFakeKeyEvent(impl_->display, static_cast<unsigned>(keycode), down ? True : False, CurrentTime);
  XSync(impl_->display, False);
}

int XkbControl::KeycodeOf(const std::string& keysymName) {
  const KeySym keysym = XStringToKeysym(keysymName.c_str());
  return keysym == NoSymbol ? 0 : XKeysymToKeycode(impl_->display, keysym);
}

}  // namespace brellix::e2e
