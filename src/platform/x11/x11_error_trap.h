#pragma once
// Catches the X protocol errors of the calls made while a trap lives, instead
// of Xlib's default handler ending the program. Traps nest: each reports the
// first error made while it lived, an inner trap's errors included.
// Included only by the X11 platform's sources.

#include <X11/Xlib.h>

namespace brellix::x11 {

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  // Syncs, so the errors of this trap's calls are its own, then puts back the
  // handler (and the trap) it found.
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // The first error code seen since the trap was set, after syncing; 0 if none.
  int Caught();

 private:
  static int Record(Display* display, XErrorEvent* event);
  static inline ErrorTrap* innermost_ = nullptr;  // Xlib's handler is process-wide

  Display* display_;
  ErrorTrap* outer_;
  XErrorHandler previous_ = nullptr;
  int caught_ = 0;
};

}  // namespace brellix::x11
