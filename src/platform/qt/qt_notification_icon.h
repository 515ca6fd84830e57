#pragma once
// The notification-area icon as a QSystemTrayIcon: an XEmbed icon in the tray of
// the X desktop, or a D-Bus status item where a status-item host runs (then Qt
// itself chooses the latter when the icon is made).

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/notification_icon.h"

namespace brellix {

class QtNotificationIcon : public QObject, public NotificationIcon {
  Q_OBJECT
 public:
  QtNotificationIcon();
  ~QtNotificationIcon() override;

  bool Available() override;
  void Add(const std::string& picture, const std::string& tip) override;
  void Modify(const std::string& picture) override;
  void Remove() override;
  void OnLeftPress(std::function<void()> handler) override;
  void OnRightPress(std::function<void()> handler) override;
  void OnHostLost(std::function<void()> handler) override;

 private:
  void Activated(QSystemTrayIcon::ActivationReason reason);
  void CheckHost();

  bool statusItem_;  // decided before icon_ is made, as Qt decides it then
  QSystemTrayIcon icon_;
  QMenu statusItemMenu_;
  QTimer hostCheck_;  // X tray only; a status item watches its host's bus name
  std::function<void()> leftPress_;
  std::function<void()> rightPress_;
  std::function<void()> hostLost_;
};

}  // namespace brellix
