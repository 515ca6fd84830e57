// The end of the Windows session, and Ctrl+C or a closed console when the
// program was started from one, end the program as the Exit command does,
// whatever box or dialog is open at the time. The console's handler runs on a
// thread of its own: it sets the end request (a send in progress stops at its
// next key boundary) and hands the rest to the event loop. Qt hands on the
// session's end as a commit request.
#include <windows.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>

#include "app/termination_signals.h"
#include "platform/end_request.h"
#include "platform/qt/qt_modal_boxes.h"

namespace brellix {
namespace {

TerminationSignals* installed = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RaiseEndRequest();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { if (installed) installed->EndNow(); }, Qt::QueuedConnection);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

TerminationSignals::TerminationSignals(QtModalBoxes& boxes) : boxes_(boxes) {
  installed = this;
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp, [this](QSessionManager&) {
    RaiseEndRequest();
    Ended();
  });
}

TerminationSignals::~TerminationSignals() {
  SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
  installed = nullptr;
}

void TerminationSignals::EndBy(std::function<void()> end) { end_ = std::move(end); }

void TerminationSignals::Ended() {
  // A box holds the command that showed it (Menu_Start among them), and the
  // window waits for that command before it ends.
  boxes_.AnswerOpenBoxes();
  if (end_) end_();
}

}  // namespace brellix
