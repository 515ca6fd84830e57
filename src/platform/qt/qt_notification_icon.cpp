#include "platform/qt/qt_notification_icon.h"

#include <QIcon>
#include <QString>

namespace brellix {

QtNotificationIcon::QtNotificationIcon() : icon_(this) {
  // On X11 Qt reports Trigger when the left button goes down on the icon and
  // Context when the right one does; releases and moves are not reported.
  // Queued, because a handler may remove the icon, and Qt must not delete the
  // icon's window while it is still delivering the press to it.
  connect(&icon_, &QSystemTrayIcon::activated, this, &QtNotificationIcon::Activated,
          Qt::QueuedConnection);
}

QtNotificationIcon::~QtNotificationIcon() { icon_.hide(); }

bool QtNotificationIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtNotificationIcon::Add(const std::string& picture, const std::string& tip) {
  icon_.setIcon(QIcon(QString::fromStdString(picture)));
  icon_.setToolTip(QString::fromStdString(tip));
  icon_.show();
}

void QtNotificationIcon::Modify(const std::string& picture) {
  if (icon_.isVisible()) icon_.setIcon(QIcon(QString::fromStdString(picture)));
}

void QtNotificationIcon::Remove() { icon_.hide(); }

void QtNotificationIcon::OnLeftPress(std::function<void()> handler) {
  leftPress_ = std::move(handler);
}

void QtNotificationIcon::OnRightPress(std::function<void()> handler) {
  rightPress_ = std::move(handler);
}

void QtNotificationIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger && leftPress_) {
    leftPress_();
  } else if (reason == QSystemTrayIcon::Context && rightPress_) {
    rightPress_();
  }
}

}  // namespace brellix
