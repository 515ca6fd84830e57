#include "platform/qt/qt_event_pump.h"

#include <QApplication>
#include <QEventLoop>

namespace brellix {

void QtEventPump::PumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A dropped-down menu is a popup window of its own: keying waits until it is gone,
  // as it waits for a modal box, which runs its own event loop inside the pump.
  while (QApplication::activePopupWidget() != nullptr) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace brellix
