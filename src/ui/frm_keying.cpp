#include "ui/frm_keying.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/keying_modes.h"
#include "ui/dialog_controls.h"
#include "ui/frm_option.h"

namespace brellix {
namespace {

const char* const kCaption = QT_TRANSLATE_NOOP("brellix::frmKeying", "入力方式");

// The modes, in the order of KeyingStyle.
constexpr std::array<const char*, 4> kStyleNames{"optLength", "optTwoSwitches", "optIambicA", "optIambicB"};
constexpr std::array<const char*, 4> kStyleCaptions{
    QT_TRANSLATE_NOOP("brellix::frmKeying", "長さで打つ(&L)"),
    QT_TRANSLATE_NOOP("brellix::frmKeying", "2 つのｽｲｯﾁ(&2)"),
    QT_TRANSLATE_NOOP("brellix::frmKeying", "ﾊﾟﾄﾞﾙ（ｲｱﾝﾋﾞｯｸ A）(&I)"),
    QT_TRANSLATE_NOOP("brellix::frmKeying", "ﾊﾟﾄﾞﾙ（ｲｱﾝﾋﾞｯｸ B）(&B)"),
};

// The sources a switch may be, in the order the lists show them.
struct SwitchChoice {
  KeySwitch key;
  const char* caption;
};
constexpr std::array<SwitchChoice, 8> kSwitchChoices{{
    {KeySwitch::Click, QT_TRANSLATE_NOOP("brellix::frmKeying", "ｸﾘｯｸ")},
    {KeySwitch::Ctrl, QT_TRANSLATE_NOOP("brellix::frmKeying", "Ctrl")},
    {KeySwitch::Shift, QT_TRANSLATE_NOOP("brellix::frmKeying", "Shift")},
    {KeySwitch::LeftCtrl, QT_TRANSLATE_NOOP("brellix::frmKeying", "左 Ctrl")},
    {KeySwitch::RightCtrl, QT_TRANSLATE_NOOP("brellix::frmKeying", "右 Ctrl")},
    {KeySwitch::LeftShift, QT_TRANSLATE_NOOP("brellix::frmKeying", "左 Shift")},
    {KeySwitch::RightShift, QT_TRANSLATE_NOOP("brellix::frmKeying", "右 Shift")},
    {KeySwitch::Unused, QT_TRANSLATE_NOOP("brellix::frmKeying", "なし")},
}};

QString SwitchCaption(KeySwitch key) {
  for (const SwitchChoice& choice : kSwitchChoices) {
    if (choice.key == key) return frmKeying::tr(choice.caption);
  }
  return {};
}

QComboBox* MakeSwitchList(QWidget* parent, const char* name, KeySwitch shown) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  for (const SwitchChoice& choice : kSwitchChoices) {
    list->addItem(frmKeying::tr(choice.caption), static_cast<int>(choice.key));
  }
  list->setCurrentIndex(list->findData(static_cast<int>(shown)));
  return list;
}

KeySwitch ShownSwitch(const QComboBox* list) { return static_cast<KeySwitch>(list->currentData().toInt()); }

// Whether the keying loop takes the two switches for one key (the same, or a
// side beside its whole key): it then leaves the second unused.
bool ShareAKey(KeySwitch first, KeySwitch second) {
  const StyleSettings both{.style = KeyingStyle::TwoSwitches, .ton = KeySwitch::Unused, .too = second, .end = first};
  return second != KeySwitch::Unused && Normalised(both).too == KeySwitch::Unused;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  return label;
}

}  // namespace

QString SwitchesProblem(const StyleSettings& mode, const Settings& roles, SwitchPart& fix) {
  if (!SwitchesKey(mode)) {
    // A user on one switch would be locked out: the end switch would take the only key that keys letters.
    const std::pair<std::int32_t, KeySwitch> inputs[] = {
        {roles.ClickRole, KeySwitch::Click}, {roles.CtrlRole, KeySwitch::Ctrl}, {roles.ShiftRole, KeySwitch::Shift}};
    bool anyInput = false;
    bool anyFree = false;
    for (const auto& [role, whole] : inputs) {
      if (role != kRoleInput) continue;
      anyInput = true;
      anyFree = anyFree || mode.end != whole;
    }
    if (!anyInput || anyFree) return {};
    fix = SwitchPart::End;
    // %1 the key chosen for the end switch.
    return frmKeying::tr("文字を終えるｽｲｯﾁに %1 を選ぶと、文字を打つｷｰがなくなります。別のｷｰを選んでください。")
        .arg(SwitchCaption(mode.end));
  }
  if (mode.ton == KeySwitch::Unused || mode.too == KeySwitch::Unused) {
    fix = mode.ton == KeySwitch::Unused ? SwitchPart::Ton : SwitchPart::Too;
    return frmKeying::tr("この打ち方では、ﾄﾝとﾂｰのｽｲｯﾁを両方選んでください。");
  }
  // The keying loop would leave a switch unused that shares a key with another: say so instead.
  struct Part {
    SwitchPart part;
    KeySwitch key;
    const char* name;
  };
  const Part ton{SwitchPart::Ton, mode.ton, QT_TRANSLATE_NOOP("brellix::frmKeying", "ﾄﾝのｽｲｯﾁ")};
  const Part too{SwitchPart::Too, mode.too, QT_TRANSLATE_NOOP("brellix::frmKeying", "ﾂｰのｽｲｯﾁ")};
  const Part end{SwitchPart::End, mode.end, QT_TRANSLATE_NOOP("brellix::frmKeying", "文字を終えるｽｲｯﾁ")};
  for (const auto& [first, second] : {std::pair{end, ton}, std::pair{end, too}, std::pair{ton, too}}) {
    if (!ShareAKey(first.key, second.key)) continue;
    fix = second.part;
    // %1 and %2 the two switches, %3 and %4 the keys chosen for them.
    return frmKeying::tr("%1と%2に同じｷｰは使えません（%3 と %4）。別々のｷｰを選んでください。")
        .arg(frmKeying::tr(first.name), frmKeying::tr(second.name), SwitchCaption(first.key),
             SwitchCaption(second.key));
  }
  return {};
}

frmKeying::frmKeying(modMorse& data, KeyingDialogFacilities facilities, QWidget* parent)
    : QDialog(parent), data_(data), io_(facilities) {
  setObjectName(QStringLiteral("frmKeying"));
  setWindowTitle(tr(kCaption));
  const ExtraSettings& s = data_.extras;

  fraMode = new QGroupBox(tr("打ち方"), this);
  fraMode->setObjectName(QStringLiteral("fraMode"));
  auto* modes = new QVBoxLayout(fraMode);
  for (std::size_t i = 0; i < optStyle.size(); ++i) {
    optStyle[i] = new QRadioButton(tr(kStyleCaptions[i]), fraMode);
    optStyle[i]->setObjectName(QString::fromLatin1(kStyleNames[i]));
    modes->addWidget(optStyle[i]);
  }
  optStyle[static_cast<std::size_t>(s.Style)]->setChecked(true);
  // Adaptive timing learns the lengths by which the first mode tells its signs
  // apart, and the gap that ends a letter, which two switches wait for too.
  chkAdaptive = MakeNamedCheck(fraMode, "chkAdaptive", tr("ﾂｰと間隔を自動で合わせる(&A)"), s.AdaptiveTiming);
  modes->addSpacing(4);
  modes->addWidget(chkAdaptive);

  fraSwitches = new QGroupBox(tr("ｽｲｯﾁ"), this);
  fraSwitches->setObjectName(QStringLiteral("fraSwitches"));
  cboTonSwitch = MakeSwitchList(fraSwitches, "cboTonSwitch", s.TonSwitch);
  cboTooSwitch = MakeSwitchList(fraSwitches, "cboTooSwitch", s.TooSwitch);
  cboEndSwitch = MakeSwitchList(fraSwitches, "cboEndSwitch", s.EndSwitch);
  txtPaddleSpeed = new QSpinBox(fraSwitches);
  txtPaddleSpeed->setObjectName(QStringLiteral("txtPaddleSpeed"));
  txtPaddleSpeed->setRange(kMinPaddleSpeed, kMaxPaddleSpeed);
  txtPaddleSpeed->setSuffix(QStringLiteral(" WPM"));
  txtPaddleSpeed->setValue(s.PaddleSpeed);
  lblTonSwitch = MakeLabel(fraSwitches, "lblTonSwitch", tr("ﾄﾝ（･）のｽｲｯﾁ(&T)"), cboTonSwitch);
  lblTooSwitch = MakeLabel(fraSwitches, "lblTooSwitch", tr("ﾂｰ（-）のｽｲｯﾁ(&D)"), cboTooSwitch);
  lblEndSwitch = MakeLabel(fraSwitches, "lblEndSwitch", tr("文字を終えるｽｲｯﾁ(&E)"), cboEndSwitch);
  lblPaddleSpeed = MakeLabel(fraSwitches, "lblPaddleSpeed", tr("ﾊﾟﾄﾞﾙの速さ(&S)"), txtPaddleSpeed);
  auto* switches = new QFormLayout(fraSwitches);
  switches->addRow(lblTonSwitch, cboTonSwitch);
  switches->addRow(lblTooSwitch, cboTooSwitch);
  switches->addRow(lblEndSwitch, cboEndSwitch);
  switches->addRow(lblPaddleSpeed, txtPaddleSpeed);

  cmdOK = MakeNamedButton(this, "cmdOK", tr("&OK"));
  cmdOK->setDefault(true);
  cmdCancel = MakeNamedButton(this, "cmdCancel", tr("ｷｬﾝｾﾙ(&N)"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);

  auto* all = new QVBoxLayout(this);
  all->addWidget(fraMode);
  all->addWidget(fraSwitches);
  all->addSpacing(8);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  // The order of the Tab key: top to bottom, as the controls stand.
  QWidget* order[] = {optStyle[0], optStyle[1], optStyle[2], optStyle[3], chkAdaptive,   cboTonSwitch,
                      cboTooSwitch, cboEndSwitch, txtPaddleSpeed, cmdOK,  cmdCancel};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  for (QRadioButton* option : optStyle) connect(option, &QRadioButton::toggled, this, &frmKeying::ShowWhatTheModeUses);
  connect(cmdOK, &QPushButton::clicked, this, &frmKeying::CmdOK);
  connect(cmdCancel, &QPushButton::clicked, this, &frmKeying::reject);
  ShowWhatTheModeUses();
}

KeyingStyle frmKeying::ShownStyle() const {
  for (std::size_t i = 0; i < optStyle.size(); ++i) {
    if (optStyle[i]->isChecked()) return static_cast<KeyingStyle>(i);
  }
  return KeyingStyle::ByLength;
}

void frmKeying::ShowWhatTheModeUses() {
  const StyleSettings mode{.style = ShownStyle()};
  // The end switch ends the letter in every mode; the rest only where the mode keys with it.
  for (QWidget* control : std::initializer_list<QWidget*>{lblTonSwitch, cboTonSwitch, lblTooSwitch, cboTooSwitch}) {
    control->setEnabled(SwitchesKey(mode));
  }
  lblPaddleSpeed->setEnabled(IsPaddle(mode));
  txtPaddleSpeed->setEnabled(IsPaddle(mode));
  chkAdaptive->setEnabled(!IsPaddle(mode));
}

QString frmKeying::SwitchProblem(QWidget*& fix) const {
  const StyleSettings shown{ShownStyle(), ShownSwitch(cboTonSwitch), ShownSwitch(cboTooSwitch),
                            ShownSwitch(cboEndSwitch), static_cast<std::uint16_t>(txtPaddleSpeed->value())};
  SwitchPart part = SwitchPart::Ton;
  const QString problem = SwitchesProblem(shown, data_.settings, part);
  fix = part == SwitchPart::Ton ? cboTonSwitch : part == SwitchPart::Too ? cboTooSwitch : cboEndSwitch;
  return problem;
}

void frmKeying::CmdOK() {
  QWidget* fix = nullptr;
  const QString problem = SwitchProblem(fix);
  if (!problem.isEmpty()) {
    io_.boxes.ShowMessage(MessageIcon::Warning, tr(kCaption).toStdString(), problem.toStdString(), MessageButtons::Ok);
    if (fix != nullptr) fix->setFocus(Qt::OtherFocusReason);
    return;
  }
  ExtraSettings extras = data_.extras;
  extras.Style = ShownStyle();
  extras.AdaptiveTiming = chkAdaptive->isChecked();
  extras.TonSwitch = ShownSwitch(cboTonSwitch);
  extras.TooSwitch = ShownSwitch(cboTooSwitch);
  extras.EndSwitch = ShownSwitch(cboEndSwitch);
  extras.PaddleSpeed = static_cast<std::uint16_t>(txtPaddleSpeed->value());
  // Both files or neither, as the options dialog keeps them; wendix.dat as the program holds it.
  if (KeepSettings(data_, data_.settings, extras, io_.files, io_.boxes, tr(kCaption))) accept();
}

}  // namespace brellix
