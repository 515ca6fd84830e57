// Brellix: type into the focused application by keying Morse code on Ctrl, Shift
// or the left mouse button.

#include <QApplication>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/desktop_platform.h"
#include "app/platform_choice.h"
#include "app/termination_signals.h"
#include "engine/morse_data.h"
#include "platform/end_request.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_help_viewer.h"
#include "platform/qt/qt_language.h"
#include "platform/qt/qt_modal_boxes.h"
#include "platform/qt/qt_notification_icon.h"
#include "platform/qt/qt_passing_messages.h"
// The program's files and its one-per-session guard are the system's own.
#ifdef _WIN32
#include "app/command_line_box.h"
#include "platform/win32/win32_command_line_output.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_single_instance.h"
#else
#include "app/display_loss.h"
#include "platform/command_line_output.h"
#include "platform/posix/posix_file_system.h"
#include "platform/qt/qt_single_instance.h"
#endif
#include "ui/frm_add_code.h"
#include "ui/frm_morse.h"
#include "ui/frm_option.h"
#include "ui/program_font.h"
#include "ui/program_version.h"
#include "ui/version_line.h"

namespace {

// The desktop entry's name: the Wayland app id and the X11 class (the instance stays
// "brellix"), so a dock shows the entry's icon and name for the program's windows.
constexpr char kDesktopEntryId[] = "org.brellix.Brellix";
constexpr char kTextContext[] = "brellix::Main";
const char* const kUnguardedText = QT_TRANSLATE_NOOP("brellix::Main",
                                                     "二重起動を防げません（ﾛｯｸ ﾌｧｲﾙを置けるﾌｫﾙﾀﾞがありません）。\n"
                                                     "Brellix を 2 つ起動すると、文字が 2 回ずつ入力されます。");
const char* const kSeeHelp =
    QT_TRANSLATE_NOOP("brellix::Main", "brellix --help で使い方を表示します / see brellix --help");
const char* const kNoAnswer = QT_TRANSLATE_NOOP("brellix::Main",
                                                "起動中の Brellix が応答しません。\n"
                                                "a running Brellix does not answer.");
const char* const kNoLockFile =
    QT_TRANSLATE_NOOP("brellix::Main",
                      "二重起動を防げません（ﾛｯｸ ﾌｧｲﾙを作れません）。\n"
                      "cannot guard against a second start (no lock file can be made).");

std::string Translated(const char* text) { return brellix::Translate(kTextContext, text).toStdString(); }

}  // namespace

int main(int argc, char* argv[]) {
  const brellix::CommandLine line =
      brellix::ParseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  // Japanese unless the command line asks for another language, whatever the locale.
  brellix::ChooseLanguage(brellix::LanguageFromName(line.language).value_or(brellix::Language::Japanese));
  // The terminal on Linux; on Windows the console the program was started from, else a box.
#ifdef _WIN32
  brellix::Win32CommandLineOutput output(&brellix::ShowCommandLineBox);
#else
  brellix::StandardStreamsOutput output;
#endif
  if (!line.error.empty()) {
    output.Refuse(brellix::ReasonString(line.error) + "\n" + Translated(kSeeHelp));
    return brellix::kExitUsage;
  }
  const brellix::PlatformChoice platform = brellix::ChoosePlatform(line.platform, std::getenv("WAYLAND_DISPLAY"));
  // Before --help: a platform that is not one would have nothing to say in it.
  if (!platform.error.empty()) {
    output.Refuse(brellix::ReasonString(platform.error) + "\n" + Translated(kSeeHelp));
    return brellix::kExitUsage;
  }
  if (line.help) {
    // The platform this very command line would use, --platform included.
    output.Answer(brellix::UsageText() + brellix::PlatformHelp(platform.kind));
    return brellix::kExitOk;
  }
  if (line.version) {
    output.Answer(brellix::VersionLine(brellix::kVersionMajor, brellix::kVersionMinor, brellix::kVersionRevision) +
                  "\n");
    return brellix::kExitOk;
  }

  // Before Qt: its platform plugins abort the program when they find no display.
  // The pump is used only once Qt runs.
  brellix::QtEventPump pump;
  brellix::DesktopPlatform::OpenResult desktop = brellix::DesktopPlatform::Open(platform.kind, pump);
  if (!desktop.platform) {
    output.Refuse(brellix::ReasonString(desktop.error));
    return brellix::kExitFailure;
  }
  brellix::DesktopPlatform& io = *desktop.platform;

  // The command line is the program's own: Qt gets none of it.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  brellix::InstallChosenLanguage();
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
  // Qt takes the X11 class from the application's name; nothing else reads that name.
  QCoreApplication::setApplicationName(QString::fromLatin1(kDesktopEntryId));
  brellix::UseProgramFont();
  // The help viewer may still be open when the main window goes; the program ends with the latter.
  app.setQuitOnLastWindowClosed(false);

  brellix::QtModalBoxes boxes;
  // Behind every box from here on, the first the guard's, a termination signal ends the program.
  brellix::TerminationSignals terminationSignals(boxes);

  // One program per user and desktop session: a second start only brings the first forward.
#ifdef _WIN32
  // The main window is made later; a start that asks before then only starts nothing.
  brellix::frmMorse* shownWindow = nullptr;
  using Instance = brellix::Win32SingleInstance;
  auto instance = std::make_unique<Instance>([&shownWindow] {
    if (shownWindow != nullptr) shownWindow->BringForward();
  });
#else
  using Instance = brellix::QtSingleInstance;
  const QString instanceFolder = brellix::InstanceFolder();
  std::unique_ptr<Instance> instance;
  if (!instanceFolder.isEmpty()) {
    instance = std::make_unique<Instance>(instanceFolder, io.SessionKey());
  }
#endif
  bool guarded = true;
  switch (instance ? instance->Claim() : Instance::Outcome::Unavailable) {
    case Instance::Outcome::First:
      break;
    case Instance::Outcome::AnotherRuns:
      return brellix::kExitOk;
    case Instance::Outcome::NoAnswer:
      output.Refuse(Translated(kNoAnswer));
      return brellix::kExitFailure;
    case Instance::Outcome::Unavailable:
      output.Note(Translated(kNoLockFile));
      guarded = false;
      break;
  }
#ifndef _WIN32
  // Its files go also when Qt ends the program for a display that has gone.
  const brellix::DisplayLossWatch displayLoss(io);
#endif

  // Said in a window too: a user who starts the program from a menu sees no stderr,
  // and two programs would type every letter twice.
  if (!guarded) {
    boxes.ShowMessage(brellix::MessageIcon::Warning, "Brellix", Translated(kUnguardedText),
                      brellix::MessageButtons::Ok);
  }
  // Ended behind that box: as from the window, the end of a run.
  if (brellix::EndRequested()) return brellix::kExitOk;
#ifdef _WIN32
  brellix::Win32FileSystem files;
  // The failure window alone: Windows' own notifications are not used yet.
  brellix::QtPassingMessages messages;
#else
  brellix::PosixFileSystem files;
  brellix::QtDesktopNotifications notifications;
  // The note's marks and surfaces are the desktop's, for windows that are on it (not offscreen).
  const bool windowsOnDesktop =
      QGuiApplication::platformName() == (platform.kind == brellix::PlatformKind::X11 ? "xcb" : "wayland");
  brellix::QtPassingMessages messages(&notifications, brellix::kPassingMessageLife,
                                      windowsOnDesktop ? io.NoteDesktop() : nullptr);
#endif
  brellix::QtHelpViewer help;
  brellix::QtNotificationIcon tray;
  brellix::modMorse data;

  brellix::frmMorse window(
      data, brellix::MainWindowFacilities{
                brellix::KeyingFacilities{io.Sampler(), io.TickClock(), io.PassPause(), pump,
                                          io.Sender(), boxes, messages},
                files, help, tray});
  brellix::PlugInOptionDialog(window, data, {io.Sampler(), io.TickClock(), io.PassPause(), pump}, files, boxes,
                              &io, &io.Tones());
  QObject::connect(&window, &brellix::frmMorse::unloaded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
#ifdef _WIN32
  shownWindow = &window;
#else
  if (instance) {
    QObject::connect(instance.get(), &brellix::QtSingleInstance::activationRequested, &window,
                     &brellix::frmMorse::BringForward);
  }
#endif
  window.SetKeyingPreparation(&io);
  window.SetTonePlayer(&io.Tones());
  terminationSignals.EndBy([&window] { window.close(); });
  window.Load();
  window.SetAddCodeDialogOpener(brellix::AddCodeDialogOpener(window, data.customCodes, files, boxes));
  window.show();
  if (line.start) window.StartKeyingSoon();
  return app.exec();
}
