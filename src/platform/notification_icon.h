#pragma once
// One icon of the program in the desktop's notification area (the system tray).

#include <functional>
#include <string>

namespace brellix {

class NotificationIcon {
 public:
  virtual ~NotificationIcon() = default;
  // True when the desktop has a notification area that can hold the icon now.
  virtual bool Available() = 0;
  // Shows the icon with the picture (a resource path) and the tip; showing it again replaces both.
  virtual void Add(const std::string& picture, const std::string& tip) = 0;
  // Replaces the picture of the icon; does nothing while the icon is not shown.
  virtual void Modify(const std::string& picture) = 0;
  // Takes the icon out of the notification area; does nothing while it is not shown.
  virtual void Remove() = 0;
  // Called when the left mouse button is pressed on the icon.
  virtual void OnLeftPress(std::function<void()> handler) = 0;
  // Called when the right mouse button is pressed on the icon.
  virtual void OnRightPress(std::function<void()> handler) = 0;
  // Called when the notification area that shows the icon goes away (its host
  // ended); the icon is no longer shown then, and a later area does not get it back.
  virtual void OnHostLost(std::function<void()> handler) = 0;
};

}  // namespace brellix
