#include "ui/frm_sound.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/qt_language.h"
#include "ui/dialog_controls.h"
#include "ui/frm_option.h"

namespace brellix {
namespace {

const char* const kCaption = QT_TRANSLATE_NOOP("brellix::frmSound", "音と表示");
constexpr int kPitchStep = 10;
constexpr int kVolumeStep = 5;

QSpinBox* MakeNumber(QWidget* parent, const char* name, int lowest, int highest, int step, const QString& unit) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(lowest, highest);
  box->setSingleStep(step);
  box->setSuffix(unit);
  return box;
}

}  // namespace

frmSound::frmSound(modMorse& data, SoundDialogFacilities facilities, QWidget* parent)
    : QDialog(parent), data_(data), io_(facilities) {
  setObjectName(QStringLiteral("frmSound"));
  setWindowTitle(tr(kCaption));
  const ExtraSettings& s = data_.extras;

  chkSidetone = MakeNamedCheck(this, "chkSidetone", tr("押している間、音を鳴らす(&S)"), s.Sidetone);
  txtPitch = MakeNumber(this, "txtPitch", kMinSidetonePitch, kMaxSidetonePitch, kPitchStep, QStringLiteral(" Hz"));
  txtPitch->setValue(s.SidetonePitch);
  txtVolume = MakeNumber(this, "txtVolume", 0, kMaxSidetoneVolume, kVolumeStep, QString());
  txtVolume->setValue(s.SidetoneVolume);
  chkLetterSound = MakeNamedCheck(this, "chkLetterSound", tr("符号の終わりに音を鳴らす(&L)"), s.LetterSound);
  chkTypedLine = MakeNamedCheck(this, "chkTypedLine", tr("入力した文字をﾋﾝﾄに表示する(&T)"), s.TypedLine);
  cmdTestTone = MakeNamedButton(this, "cmdTestTone", tr("試聴(&E)"));
  cmdTestTone->setEnabled(io_.tones != nullptr);
  cmdOK = MakeNamedButton(this, "cmdOK", tr("&OK"));
  cmdOK->setDefault(true);
  cmdCancel = MakeNamedButton(this, "cmdCancel", tr("ｷｬﾝｾﾙ(&N)"));

  auto* numbers = new QFormLayout;
  auto* lblPitch = new QLabel(tr("高さ(&P)"), this);
  lblPitch->setObjectName(QStringLiteral("lblPitch"));
  lblPitch->setBuddy(txtPitch);
  auto* lblVolume = new QLabel(tr("音量(&V)"), this);
  lblVolume->setObjectName(QStringLiteral("lblVolume"));
  lblVolume->setBuddy(txtVolume);
  auto* pitchRow = new QHBoxLayout;
  pitchRow->addWidget(txtPitch);
  pitchRow->addWidget(cmdTestTone);
  numbers->addRow(lblPitch, pitchRow);
  numbers->addRow(lblVolume, txtVolume);
  numbers->setContentsMargins(20, 0, 0, 0);  // under the sidetone's box, which they belong to

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);

  auto* all = new QVBoxLayout(this);
  all->addWidget(chkSidetone);
  all->addLayout(numbers);
  all->addWidget(chkLetterSound);
  all->addWidget(chkTypedLine);
  all->addSpacing(8);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  testToneTimer_ = new QTimer(this);
  testToneTimer_->setSingleShot(true);
  testToneTimer_->setInterval(kTestToneMilliseconds);
  connect(testToneTimer_, &QTimer::timeout, this, &frmSound::TestToneEnds);
  connect(cmdTestTone, &QPushButton::clicked, this, &frmSound::CmdTestTone);
  connect(cmdOK, &QPushButton::clicked, this, &frmSound::CmdOK);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSound::reject);
}

frmSound::~frmSound() {
  if (streamOpen_) io_.tones->Close();
}

void frmSound::done(int result) {
  if (testToneTimer_->isActive()) {
    testToneTimer_->stop();
    TestToneEnds();
  }
  if (streamOpen_) io_.tones->Close();
  streamOpen_ = false;
  QDialog::done(result);
}

void frmSound::CmdTestTone() {
  if (!streamOpen_) {
    const Reason failure = io_.tones->Open();
    if (!failure.empty()) {
      io_.boxes.ShowMessage(MessageIcon::Warning, tr(kCaption).toStdString(), ReasonString(failure),
                            MessageButtons::Ok);
      return;
    }
    streamOpen_ = true;
  }
  // The pitch and the volume shown, before OK keeps them.
  io_.tones->ToneOn(static_cast<std::uint16_t>(txtPitch->value()), static_cast<std::uint8_t>(txtVolume->value()));
  cmdTestTone->setEnabled(false);
  testToneTimer_->start();
}

void frmSound::TestToneEnds() {
  io_.tones->ToneOff();
  cmdTestTone->setEnabled(true);
}

void frmSound::CmdOK() {
  ExtraSettings extras = data_.extras;
  extras.Sidetone = chkSidetone->isChecked();
  extras.SidetonePitch = static_cast<std::uint16_t>(txtPitch->value());
  extras.SidetoneVolume = static_cast<std::uint8_t>(txtVolume->value());
  extras.LetterSound = chkLetterSound->isChecked();
  extras.TypedLine = chkTypedLine->isChecked();
  // Both files or neither, as the options dialog keeps them; wendix.dat as the program holds it.
  if (KeepSettings(data_, data_.settings, extras, io_.files, io_.boxes, tr(kCaption))) accept();
}

}  // namespace brellix
