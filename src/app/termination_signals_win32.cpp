// The end of the Windows session, and Ctrl+C or a closed console when the
// program was started from one, end the program as the Exit command does. The
// console's handler runs on a thread of its own: it sets the end request (a
// send in progress stops at its next key boundary) and closes the window
// through the event loop. Qt hands on the session's end as a commit request.
#include <windows.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSessionManager>
#include <QWidget>

#include "app/termination_signals.h"
#include "platform/end_request.h"

namespace brellix {
namespace {

QPointer<QWidget> closedWindow;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RaiseEndRequest();
      if (closedWindow) QMetaObject::invokeMethod(closedWindow.data(), "close", Qt::QueuedConnection);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CloseOnTerminationSignals(QWidget& window) {
  closedWindow = &window;
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
    RaiseEndRequest();
    window.close();
  });
}

}  // namespace brellix
