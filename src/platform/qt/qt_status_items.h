#pragma once
// The desktop's status-item host (StatusNotifierWatcher on the session bus),
// where Qt's tray icons become status items. Desktops without a session bus
// (Windows) have none: their icons are in the notification area itself.

#include <QObject>
#include <functional>

namespace brellix {

// True while the bus has the watcher of a status-item host.
bool StatusItemWatcherRunning();
// True when the bus has a status-item host (a watcher with a host registered).
bool StatusItemHostRunning();
// Calls `lost` when the watcher leaves the bus, for as long as `owner` lives.
void WatchStatusItemHost(QObject* owner, std::function<void()> lost);

}  // namespace brellix
