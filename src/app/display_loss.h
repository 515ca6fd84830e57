#pragma once
// When the desktop's display goes away Qt ends the program itself, right after
// a warning: on Wayland through _exit(), which runs neither destructors nor exit
// handlers. The lock and the socket of the instance guard go all the same.

#include <QtGlobal>

namespace brellix {

class DesktopPlatform;

class DisplayLossWatch {
 public:
  // While this lives, a message of Qt's that comes with the desktop's display
  // gone first removes the guard's files (RemoveClaimedFiles). One at a time.
  explicit DisplayLossWatch(const DesktopPlatform& desktop);
  ~DisplayLossWatch();
  DisplayLossWatch(const DisplayLossWatch&) = delete;
  DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace brellix
