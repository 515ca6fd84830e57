#include "platform/qt/qt_notification_icon.h"

#include <QCoreApplication>

#include <QIcon>
#include <QString>

#include "platform/qt/qt_status_items.h"

namespace brellix {
namespace {

// How often the icon checks that its X tray is still there: Qt gives no signal
// when the tray goes.
constexpr int kHostCheckMs = 250;

}  // namespace

QtNotificationIcon::QtNotificationIcon() : statusItem_(StatusItemHostRunning()), icon_(this) {
  // On X11 Qt reports Trigger when the left button goes down on the icon and
  // Context when the right one does; releases and moves are not reported. A
  // status item reports Trigger for the host's Activate and Context for its
  // ContextMenu request. Queued, because a handler may remove the icon, and Qt
  // must not delete the icon's window while it is still delivering the press to it.
  connect(&icon_, &QSystemTrayIcon::activated, this, &QtNotificationIcon::Activated,
          Qt::QueuedConnection);
  if (statusItem_) {
    // Some hosts (xfce4-panel) show only the item's own menu on a right-click,
    // and their panel's menu when it has none: the version box is offered there.
    statusItemMenu_.setObjectName(QStringLiteral("trayMenu"));
    QAction* version = statusItemMenu_.addAction(
        QCoreApplication::translate("brellix::QtNotificationIcon", "ﾊﾞｰｼﾞｮﾝ情報(&V)"));
    version->setObjectName(QStringLiteral("trayVersion"));
    connect(version, &QAction::triggered, this, [this] { Activated(QSystemTrayIcon::Context); },
            Qt::QueuedConnection);
    icon_.setContextMenu(&statusItemMenu_);
    // The item lives as long as the watcher of its host: the bus tells when that ends.
    WatchStatusItemHost(this, [this] { CheckHost(); });
  }
  hostCheck_.setInterval(kHostCheckMs);
  connect(&hostCheck_, &QTimer::timeout, this, &QtNotificationIcon::CheckHost);
}

QtNotificationIcon::~QtNotificationIcon() {
  hostCheck_.stop();
  icon_.hide();
}

bool QtNotificationIcon::Available() {
  // A status item lives as long as the watcher of its host; Qt would also count
  // an X tray that the item is not in.
  return statusItem_ ? StatusItemWatcherRunning() : QSystemTrayIcon::isSystemTrayAvailable();
}

void QtNotificationIcon::Add(const std::string& picture, const std::string& tip) {
  icon_.setIcon(QIcon(QString::fromStdString(picture)));
  icon_.setToolTip(QString::fromStdString(tip));
  icon_.show();
  if (!statusItem_) hostCheck_.start();
}

void QtNotificationIcon::Modify(const std::string& picture) {
  if (icon_.isVisible()) icon_.setIcon(QIcon(QString::fromStdString(picture)));
}

void QtNotificationIcon::Remove() {
  hostCheck_.stop();
  icon_.hide();
}

void QtNotificationIcon::OnLeftPress(std::function<void()> handler) {
  leftPress_ = std::move(handler);
}

void QtNotificationIcon::OnRightPress(std::function<void()> handler) {
  rightPress_ = std::move(handler);
}

void QtNotificationIcon::OnHostLost(std::function<void()> handler) { hostLost_ = std::move(handler); }

void QtNotificationIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger && leftPress_) {
    leftPress_();
  } else if (reason == QSystemTrayIcon::Context && rightPress_) {
    rightPress_();
  }
}

void QtNotificationIcon::CheckHost() {
  if (!icon_.isVisible() || Available()) return;
  // Hidden at once, so that Qt does not put the icon into a tray that appears later.
  Remove();
  if (hostLost_) hostLost_();
}

}  // namespace brellix
