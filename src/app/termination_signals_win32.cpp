// The end of the Windows session, and Ctrl+C or a closed console when the
// program was started from one, end the program as the Exit command does,
// whatever box or dialog is open at the time. The console's handler runs on a
// thread of its own: it sets the end request (a send in progress stops at its
// next key boundary) and hands the rest to the event loop.
//
// The session's end comes in two messages to every top-level window. The first,
// WM_QUERYENDSESSION, only asks: Qt agrees, and the program goes on, since
// another program may still refuse and the session then goes on too. The second,
// WM_ENDSESSION with TRUE, says it ends: Windows may end the process as soon as
// that message has been answered, so the end is run before the answer. A send
// in progress is then at a key boundary with nothing held down (the message
// reaches it only while it waits for the focused application between two keys),
// and stops there; a box that is open returns.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>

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

// Runs the end on the first WM_ENDSESSION that says the session ends, before Qt
// answers it (Qt then quits the event loop too).
class SessionEndFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    const auto* msg = static_cast<const MSG*>(message);
    if (eventType != "windows_generic_MSG" || msg->message != WM_ENDSESSION || msg->wParam == FALSE) return false;
    if (ended_ || installed == nullptr) return false;
    ended_ = true;
    RaiseEndRequest();
    installed->EndNow();
    return false;
  }

 private:
  bool ended_ = false;  // every top-level window is told; the end runs once
};

SessionEndFilter sessionEndFilter;

}  // namespace

TerminationSignals::TerminationSignals(QtModalBoxes& boxes) : boxes_(boxes) {
  installed = this;
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
  QCoreApplication::instance()->installNativeEventFilter(&sessionEndFilter);
}

TerminationSignals::~TerminationSignals() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(&sessionEndFilter);
  }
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
