#pragma once
// The notification-area icon as a QSystemTrayIcon.

#include <QObject>
#include <QSystemTrayIcon>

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

 private:
  void Activated(QSystemTrayIcon::ActivationReason reason);

  QSystemTrayIcon icon_;
  std::function<void()> leftPress_;
  std::function<void()> rightPress_;
};

}  // namespace brellix
