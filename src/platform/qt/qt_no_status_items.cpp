// A desktop without a session bus: no status-item host, ever.
#include "platform/qt/qt_status_items.h"

namespace brellix {

bool StatusItemWatcherRunning() { return false; }
bool StatusItemHostRunning() { return false; }
void WatchStatusItemHost(QObject*, std::function<void()>) {}

}  // namespace brellix
