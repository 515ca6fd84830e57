#pragma once
// Messages that never stop the user: shown without taking the focus or the pointer,
// and gone by themselves. A user keying on one switch cannot press OK.

#include <string>

#include "platform/reason.h"

namespace brellix {

class PassingMessages {
 public:
  virtual ~PassingMessages() = default;
  // Shows the message in place of any shown before; returns at once.
  virtual void Show(const Reason& title, const Reason& text) = 0;
  // Takes the message away, if one is shown.
  virtual void Dismiss() = 0;
};

// The desktop's own notifications, where it has them.
class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  // Hands the message to the desktop; false when it has no notification service.
  virtual bool Notify(const std::string& title, const std::string& text) = 0;
};

}  // namespace brellix
