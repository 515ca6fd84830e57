// Brellix: type into the focused application by keying Morse code on Ctrl, Shift
// or the left mouse button.

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/termination_signals.h"
#include "engine/morse_data.h"
#include "platform/posix/posix_file_system.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_help_viewer.h"
#include "platform/qt/qt_modal_boxes.h"
#include "platform/qt/qt_notification_icon.h"
#include "platform/qt/qt_single_instance.h"
#include "platform/x11/system_clock.h"
#include "platform/x11/x11_session.h"
#include "ui/frm_add_code.h"
#include "ui/frm_morse.h"
#include "ui/frm_option.h"
#include "ui/program_version.h"
#include "ui/version_line.h"

namespace {

// Japanese text in a Japanese face at the size the window's twips were laid out for.
constexpr int kProgramFontPoints = 9;

// Without an X server there is no window to show a box in: the reason goes to
// standard error, in Japanese and in English.
std::string NoDisplayMessage(const std::string& japaneseReason) {
  const char* display = std::getenv("DISPLAY");
  const std::string english = (display == nullptr || *display == '\0')
                                  ? "DISPLAY is not set."
                                  : "cannot open display \"" + std::string(display) + "\".";
  return "brellix: " + japaneseReason + "\nbrellix: cannot connect to an X server: " + english + "\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  const brellix::CommandLine line =
      brellix::ParseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (!line.error.empty()) {
    std::cerr << "brellix: " << line.error << "\nbrellix: brellix --help で使い方を表示します / "
              << "see brellix --help\n";
    return brellix::kExitUsage;
  }
  if (line.help) {
    std::cout << brellix::UsageText();
    return brellix::kExitOk;
  }
  if (line.version) {
    std::cout << brellix::VersionLine(brellix::kVersionMajor, brellix::kVersionMinor, brellix::kVersionRevision)
              << "\n";
    return brellix::kExitOk;
  }

  // Before Qt: its X11 platform aborts the program when it finds no display.
  brellix::X11Session::OpenResult x = brellix::X11Session::Open();
  if (!x.session) {
    std::cerr << NoDisplayMessage(x.error);
    return brellix::kExitNoDisplay;
  }

  // The command line is the program's own: Qt gets none of it.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  app.setFont(QFont(QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")},
                    kProgramFontPoints));
  // The help viewer may still be open when the main window goes; the program ends with the latter.
  app.setQuitOnLastWindowClosed(false);

  // One program per user and desktop session: a second start only brings the first forward.
  const QString instanceFolder = brellix::InstanceFolder();
  std::unique_ptr<brellix::QtSingleInstance> instance;
  if (!instanceFolder.isEmpty()) {
    instance = std::make_unique<brellix::QtSingleInstance>(
        instanceFolder, brellix::X11SessionKey(x.session->DisplayName()));
  }
  switch (instance ? instance->Claim() : brellix::QtSingleInstance::Outcome::Unavailable) {
    case brellix::QtSingleInstance::Outcome::First:
      break;
    case brellix::QtSingleInstance::Outcome::AnotherRuns:
      return brellix::kExitOk;
    case brellix::QtSingleInstance::Outcome::NoAnswer:
      std::cerr << "brellix: 起動中の Brellix が応答しません。\n"
                   "brellix: a running Brellix does not answer.\n";
      return brellix::kExitNoDisplay;
    case brellix::QtSingleInstance::Outcome::Unavailable:
      std::cerr << "brellix: 二重起動を防げません（ﾛｯｸ ﾌｧｲﾙを作れません）。\n"
                   "brellix: cannot guard against a second start (no lock file can be made).\n";
      break;
  }

  brellix::QtModalBoxes boxes;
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
  brellix::PlugInOptionDialog(window, data, {x.session->Sampler(), clock, pause, pump}, files, boxes);
  QObject::connect(&window, &brellix::frmMorse::unloaded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  if (instance) {
    QObject::connect(instance.get(), &brellix::QtSingleInstance::activationRequested, &window,
                     &brellix::frmMorse::BringForward);
  }
  brellix::CloseOnTerminationSignals(window);
  window.Load();
  window.SetAddCodeDialogOpener(brellix::AddCodeDialogOpener(window, data.customCodes, files, boxes));
  window.show();
  if (line.start) window.StartKeyingSoon();
  return app.exec();
}
