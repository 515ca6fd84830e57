#pragma once
// frmOption: the options dialog. It edits the roles of the three key sources and
// the three times, restores default values, and runs the interval test, in which
// presses on any source show as tons, toos and gaps measured against the two
// times shown. The settings and their file change only on OK.

#include <QAbstractSpinBox>
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/interval_test.h"
#include "engine/morse_data.h"
#include "platform/file_system.h"
#include "platform/keying_preparation.h"
#include "platform/modal_boxes.h"
#include "platform/tone_player.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brellix {

class frmMorse;

// The topic of the help file that the options dialog opens.
inline constexpr std::int32_t kHelpOptions = 4;

// Everything outside itself that the options dialog uses.
struct OptionDialogFacilities {
  IntervalTestFacilities test;
  FileSystem& files;
  ModalBoxes& boxes;
  std::function<void(std::int32_t)> showHelp;  // the main window's help, at a context number
  // Readies the key sources for an interval test: the reason they can't be read, or empty.
  std::function<Reason()> prepareSampling = [] { return Reason(); };
  // The sound dialog's test tone; none: it plays nothing.
  TonePlayer* tones = nullptr;
  // The sound dialog kept new settings: the main window shows the typed line or takes it away.
  std::function<void()> feedbackChanged = [] {};
};

// A spinner bound to a number box. It has no value of its own: its arrows, and
// Up and Down while it has the focus, step the number the box shows, within the
// range, and write it back as the box's text.
class UpDown : public QAbstractSpinBox {
  Q_OBJECT

 public:
  UpDown(QLineEdit* buddy, int step, int lowest, int highest, QWidget* parent);
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  QLineEdit* buddy_;
  int step_;
  int lowest_;
  int highest_;
};

class frmOption : public QDialog, public IntervalTestWindow {
  Q_OBJECT

 public:
  // Made and loaded: the controls show the settings.
  frmOption(modMorse& data, OptionDialogFacilities facilities, QWidget* parent = nullptr);

  // The dialog's unload (OK, Cancel, Esc, the close box): ends a running test first.
  void done(int result) override;

  // IntervalTestWindow
  bool TestRunning() const override { return testRunning_; }
  void SetTestRunning(bool running) override { testRunning_ = running; }
  std::string TestSymbolText() const override;
  void SetTestSymbolText(const std::string& text) override;
  std::uint32_t ShownTooLength() const override;
  std::uint32_t ShownCharGap() const override;
  bool AdaptiveShown() const override;
  StyleSettings StyleShown() const override;
  void ShowLimitsInForce(const SignLimits& limits) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LoadOptionsIntoForm();
  // The controls show these roles and times.
  void ShowSettings(const Settings& s);
  void SelectRole(int source, std::int32_t role);
  std::int32_t SelectedRole(int source) const;
  void CmdOK();
  void CmdDefault();
  void CmdTestStart();
  void CmdTestEnd();
  void CmdSound();
  void CmdKeying();
  void StopIntervalTest();
  // The enabling of the test's table: the times and the defaults are fixed while it runs.
  void ShowTestRunning(bool running);

  modMorse& data_;
  OptionDialogFacilities io_;
  bool testRunning_ = false;

  QWidget* Frame1 = nullptr;
  std::array<QWidget*, 3> rows_{};  // Frame2, Frame3, Frame4: one container per row
  std::array<QLabel*, 3> rowLabels_{};  // Label1, Label2, Label3
  std::array<QRadioButton*, 3> optInput{};
  std::array<QRadioButton*, 3> optOnOff{};
  std::array<QRadioButton*, 3> optDontUse{};
  QWidget* Frame5 = nullptr;
  QLineEdit* txtToo = nullptr;
  UpDown* udToo = nullptr;
  QLineEdit* txtChar = nullptr;
  UpDown* udChar = nullptr;
  QWidget* Frame6 = nullptr;
  QPushButton* cmdTestStart = nullptr;
  QPushButton* cmdTestEnd = nullptr;
  QLineEdit* txtTestSymbol = nullptr;
  QLineEdit* txtTest = nullptr;
  QWidget* Frame7 = nullptr;
  QLineEdit* txtWait = nullptr;
  UpDown* udWait = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdDefault = nullptr;
  QPushButton* cmdHelp = nullptr;
  QPushButton* cmdSound = nullptr;  // opens frmSound, the settings of what keying sounds and shows
  QPushButton* cmdKeying = nullptr;  // opens frmKeying: the keying mode, its switches, adaptive timing
};

// The OK of the settings dialogs: keeps both records in their files, or neither,
// and the program holds what the files hold; when not all was kept, a box with
// the dialog's caption says why, and false is returned so the dialog stays open.
bool KeepSettings(modMorse& data, const Settings& settings, const ExtraSettings& extras, FileSystem& files,
                  ModalBoxes& boxes, const QString& caption);

// Plugs the options dialog into the main window's Menu_Option: shown modally,
// asking for help through the main window, gone once it has closed.
// `preparation`, when given, readies the key sources before each interval test;
// `tones`, when given, plays the sound dialog's test tone.
void PlugInOptionDialog(frmMorse& owner, modMorse& data, IntervalTestFacilities test, FileSystem& files,
                        ModalBoxes& boxes, KeyingPreparation* preparation = nullptr, TonePlayer* tones = nullptr);

}  // namespace brellix
