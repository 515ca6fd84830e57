// Brellix: type into the focused application by keying Morse code on Ctrl, Shift
// or the left mouse button.

#include <QApplication>
#include <QFont>
#include <QStringList>

#include "app/termination_signals.h"
#include "engine/morse_data.h"
#include "platform/posix/posix_file_system.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_help_viewer.h"
#include "platform/qt/qt_modal_boxes.h"
#include "platform/qt/qt_notification_icon.h"
#include "platform/x11/system_clock.h"
#include "platform/x11/x11_session.h"
#include "ui/frm_morse.h"

namespace {

// Japanese text in a Japanese face at the size the window's twips were laid out for.
constexpr int kProgramFontPoints = 9;

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  app.setFont(QFont(QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")},
                    kProgramFontPoints));
  // The help viewer may still be open when the main window goes; the program ends with the latter.
  app.setQuitOnLastWindowClosed(false);

  brellix::QtModalBoxes boxes;
  brellix::X11Session::OpenResult x = brellix::X11Session::Open();
  if (!x.session) {
    boxes.ShowMessage(brellix::MessageIcon::Warning, "Brellix",
                      "X ｻｰﾊﾞｰに接続できません。\r\n" + x.error, brellix::MessageButtons::Ok);
    return 1;
  }

  brellix::SystemClock clock;
  brellix::SystemPause pause;
  brellix::QtEventPump pump;
  brellix::PosixFileSystem files;
  brellix::QtHelpViewer help;
  brellix::QtNotificationIcon tray;
  brellix::modMorse data;

  brellix::frmMorse window(
      data, brellix::MainWindowFacilities{
                brellix::KeyingFacilities{x.session->Sampler(), clock, pause, pump,
                                          x.session->Sender(), boxes},
                files, help, tray});
  QObject::connect(&window, &brellix::frmMorse::unloaded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  brellix::CloseOnTerminationSignals(window);
  window.Load();
  window.show();
  return app.exec();
}
