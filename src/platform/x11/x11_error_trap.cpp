/*
 * Living traps form a stack linked through outer_, which one static handler walks to record
 * errors, so they must be destroyed in reverse order of creation.
 */
#include "platform/x11/x11_error_trap.h"

namespace brellix::x11 {

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(innermost_) {
  previous_ = XSetErrorHandler(&ErrorTrap::Record);
  innermost_ = this;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  innermost_ = outer_;
  XSetErrorHandler(previous_);
}

int ErrorTrap::Caught() {
  XSync(display_, False);
  return caught_;
}

int ErrorTrap::Record(Display* display, XErrorEvent* event) {
  // Every trap that lives over this display saw the error happen.
  for (ErrorTrap* trap = innermost_; trap != nullptr; trap = trap->outer_) {
    // Zero means nothing caught yet, so error 3 followed by 8 leaves 3.
    if (trap->display_ == display && trap->caught_ == 0) trap->caught_ = event->error_code;
  }
  return 0;
}

}  // namespace brellix::x11
