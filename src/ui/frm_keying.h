#pragma once
// frmKeying: how the user keys, opened from the options dialog: by press length
// (with adaptive timing), with two switches, or on a paddle (iambic A or B);
// which source is the ton switch, the too switch and the switch that ends the
// letter; the paddle's speed. A control that the chosen mode does not use is
// greyed and keeps its value. OK keeps the settings in brellix.ini through the
// save of both files; Cancel keeps nothing.

#include <QDialog>
#include <array>

#include "engine/keying_modes.h"
#include "engine/morse_data.h"
#include "platform/file_system.h"
#include "platform/modal_boxes.h"
#include "store/extra_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace brellix {

// Everything outside itself that the keying dialog uses.
struct KeyingDialogFacilities {
  FileSystem& files;
  ModalBoxes& boxes;
};

// The switch of a keying mode that a problem is about.
enum class SwitchPart { Ton, Too, End };

// Why the switches cannot key the mode: outside the length mode the ton or the
// too switch is "none", or two switches share a key (the same, or a side beside
// its whole key), of which the keying loop would leave the second unused; by
// length, the end switch takes the whole of every key that `roles` gives the
// Input role, so nothing would key a letter. `fix` is the switch to choose
// again. Empty when they can.
QString SwitchesProblem(const StyleSettings& mode, const Settings& roles, SwitchPart& fix);

class frmKeying : public QDialog {
  Q_OBJECT

 public:
  // Made and loaded: the controls show the settings.
  frmKeying(modMorse& data, KeyingDialogFacilities facilities, QWidget* parent = nullptr);

 private:
  // The mode the option buttons show.
  KeyingStyle ShownStyle() const;
  // Greys what the shown mode does not use.
  void ShowWhatTheModeUses();
  // Why the switches shown cannot key the mode shown, with the list to mend; empty when they can.
  QString SwitchProblem(QWidget*& fix) const;
  void CmdOK();

  modMorse& data_;
  KeyingDialogFacilities io_;

  QGroupBox* fraMode = nullptr;
  std::array<QRadioButton*, 4> optStyle{};  // indexed by KeyingStyle
  QCheckBox* chkAdaptive = nullptr;
  QGroupBox* fraSwitches = nullptr;
  QLabel* lblTonSwitch = nullptr;
  QComboBox* cboTonSwitch = nullptr;
  QLabel* lblTooSwitch = nullptr;
  QComboBox* cboTooSwitch = nullptr;
  QLabel* lblEndSwitch = nullptr;
  QComboBox* cboEndSwitch = nullptr;
  QLabel* lblPaddleSpeed = nullptr;
  QSpinBox* txtPaddleSpeed = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
};

}  // namespace brellix
