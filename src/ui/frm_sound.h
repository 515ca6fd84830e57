#pragma once
// frmSound: what the user hears and sees of keying, opened from the options
// dialog: the sidetone with its pitch and volume, the cue at the end of each
// code, and the line of what was typed. Its test button plays the sidetone for a
// second. OK keeps the settings in brellix.ini through the save of both files.

#include <QDialog>

#include "engine/morse_data.h"
#include "platform/file_system.h"
#include "platform/modal_boxes.h"
#include "platform/tone_player.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTimer;

namespace brellix {

// How long the test button plays the sidetone.
inline constexpr int kTestToneMilliseconds = 1000;

// Everything outside itself that the sound dialog uses.
struct SoundDialogFacilities {
  FileSystem& files;
  ModalBoxes& boxes;
  TonePlayer* tones = nullptr;  // none: the test button is greyed
};

class frmSound : public QDialog {
  Q_OBJECT

 public:
  // Made and loaded: the controls show the settings.
  frmSound(modMorse& data, SoundDialogFacilities facilities, QWidget* parent = nullptr);
  ~frmSound() override;

  // The dialog's unload: a test tone still sounding ends, and the stream closes.
  void done(int result) override;

 private:
  void CmdTestTone();
  void TestToneEnds();
  void CmdOK();

  modMorse& data_;
  SoundDialogFacilities io_;
  bool streamOpen_ = false;

  QCheckBox* chkSidetone = nullptr;
  QSpinBox* txtPitch = nullptr;
  QSpinBox* txtVolume = nullptr;
  QCheckBox* chkLetterSound = nullptr;
  QCheckBox* chkTypedLine = nullptr;
  QPushButton* cmdTestTone = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QTimer* testToneTimer_ = nullptr;
};

}  // namespace brellix
