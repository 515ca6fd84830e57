#pragma once
// frmMorse: the program's main window. It shows the code and the control code
// being keyed (the captions of lblCode and lblKey are the keying loop's only
// buffers), the armed modifiers and the version line; its menu starts and stops
// keying, opens the dialogs and help, and moves the window into the notification
// area and back.

#include <QFont>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/keying_feedback.h"
#include "engine/keying_loop.h"
#include "engine/morse_data.h"
#include "platform/file_system.h"
#include "platform/help_viewer.h"
#include "platform/keying_preparation.h"
#include "platform/notification_icon.h"
#include "platform/tone_player.h"

class QAction;
class QLabel;
class QMenu;

namespace brellix {

// The pictures of the program, in its Qt resource (rendered from SVG at the build).
inline constexpr const char* kLogoPicture = ":/pictures/logo.png";
inline constexpr const char* kWindowPicture = ":/pictures/window.png";
inline constexpr const char* kSendingOnPicture = ":/pictures/sending-on.png";
inline constexpr const char* kSendingOffPicture = ":/pictures/sending-off.png";

// The font for tons and toos: the signs are small characters, so codes being keyed
// are shown larger and bold, to be read at a glance.
QFont SignFont(const QFont& base);

// The topics of the help file that the main window opens.
inline constexpr std::int32_t kHelpContents = 1;
inline constexpr std::int32_t kHelpMorseList = 10;

// Everything outside itself that the main window uses.
struct MainWindowFacilities {
  KeyingFacilities keying;  // also the pump and the boxes of the window's own commands
  FileSystem& files;
  HelpViewer& help;
  NotificationIcon& tray;
};

class frmMorse : public QMainWindow, public KeyingWindow {
  Q_OBJECT

 public:
  frmMorse(modMorse& data, MainWindowFacilities facilities, QWidget* parent = nullptr);
  ~frmMorse() override;

  // The Load event: the settings, the custom codes, then the version line and help.
  void Load();

  // Opens help at the topic of the context number; the dialogs ask for help here too.
  void ShowHelp(std::int32_t context);

  // The commands that open the options dialog and the custom code dialog. Until a
  // dialog is plugged in here, its menu command opens nothing.
  void SetOptionDialogOpener(std::function<void()> opener) { openOptionDialog_ = std::move(opener); }
  void SetAddCodeDialogOpener(std::function<void()> opener) { openAddCodeDialog_ = std::move(opener); }

  // Shows the window, out of the notification area too, in front of the others:
  // a second start of the program asks for this.
  void BringForward();

  // What Menu_Start asks to ready the desktop before each keying run; none
  // (the default) when the facilities given at construction are always ready.
  void SetKeyingPreparation(KeyingPreparation* preparation) { preparation_ = preparation; }

  // The player of the sidetone and the cues, opened for each keying run that
  // starts with a sound on; none (the default): keying is silent.
  void SetTonePlayer(TonePlayer* player);

  // Shows the line of what was typed in the window's tooltip and the icon's tip,
  // or takes it away while TypedLine is off; the sound dialog's OK calls it too.
  void ShowTypedLine();

  // Starts keying as Menu_Start does, once the events now pending are handled.
  void StartKeyingSoon();

  // The help file set up at load: "wendix.hlp" beside the program, or in the
  // share folder of an installed program.
  const std::string& HelpFile() const { return helpFile_; }

  // KeyingWindow
  bool Running() const override { return running_; }
  void SetRunning(bool running) override { running_ = running; }
  std::string CodeCaption() const override;
  void SetCodeCaption(const std::string& caption) override;
  std::string KeyCaption() const override;
  void SetKeyCaption(const std::string& caption) override;
  void UpdateStateIcon(bool enabled) override;

 signals:
  // The window is unloaded and no command runs on it any more: the program may end.
  void unloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void SetupVersionAndHelp();
  // Tells, once, in passing, which settings of brellix.ini are not used as written.
  void TellWhatBrellixIniCannotGive();
  void AddTrayIcon();
  void RemoveTrayIcon();
  // The notification icon's tip says whether wabun mode is on and, while TypedLine
  // is on, what was typed.
  void ShowModeInTrayTip();
  void ShowVersionBox();
  void TrayHostLost();

  void MenuTopOpening();
  void MenuStart();
  void MenuStop();
  // Saves the times adaptive timing learned in a run that began with `before`.
  void KeepLearnedTimes(const Settings& before);
  void MenuIcon();
  void MenuExit();

  modMorse& data_;
  MainWindowFacilities io_;
  bool running_ = false;
  bool loopActive_ = false;      // RunKeyingLoop is on the stack of Menu_Start
  bool unloadPending_ = false;   // closed while the loop ran; unloaded once it returns
  bool trayIconShown_ = false;
  std::string statePicture_ = kSendingOnPicture;  // the picture the icons show for sending
  std::string trayTip_;                           // the tip the notification icon shows
  std::string helpFile_;
  std::function<void()> openOptionDialog_;
  KeyingPreparation* preparation_ = nullptr;
  std::function<void()> openAddCodeDialog_;
  std::unique_ptr<ChosenFeedback> feedback_;  // what the user chose to hear and see of keying

  QLabel* Image1 = nullptr;
  QLabel* lblCode = nullptr;
  QLabel* lblKey = nullptr;
  QLabel* imgMinIcon = nullptr;
  QLabel* imgDisableIcon = nullptr;
  QLabel* lblVer = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* txtStatus = nullptr;

  QMenu* Menu_Top = nullptr;
  QAction* Menu_Start = nullptr;
  QAction* Menu_Stop = nullptr;
  QAction* Menu_Icon = nullptr;
  QAction* Menu_Option = nullptr;
  QAction* Menu_AddCode = nullptr;
  QAction* Menu_Exit = nullptr;
  QMenu* Help_Top = nullptr;
  QAction* Help_Help = nullptr;
  QAction* Help_Morse = nullptr;
  QAction* Help_Version = nullptr;
};

}  // namespace brellix
