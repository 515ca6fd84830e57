/*
 * Asks the session bus in two steps: whether the watcher's service name has an owner, and then,
 * through a proxy, whether a host has registered with it. Nothing is cached, so both answers hold
 * only for the moment of the call.
 */
#include "platform/qt/qt_status_items.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QString>

namespace brellix {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

}  // namespace

bool StatusItemWatcherRunning() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface()->isServiceRegistered(kWatcherService);
}

bool StatusItemHostRunning() {
  if (!StatusItemWatcherRunning()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusInterface watcher(kWatcherService, kWatcherPath, kWatcherService, bus);
  // A property that cannot be read gives an invalid QVariant, which toBool() turns into false.
  return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

void WatchStatusItemHost(QObject* owner, std::function<void()> lost) {
  auto* watcher = new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                          QDBusServiceWatcher::WatchForUnregistration, owner);
  // As the connection's context, owner ends the calls when it is destroyed.
  QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, owner, [lost](const QString&) { lost(); });
}

}  // namespace brellix
