#include "ui/frm_option.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "platform/qt/qt_language.h"
#include "store/all_settings.h"
#include "store/extra_settings.h"
#include "store/settings.h"
#include "ui/captioned_frame.h"
#include "ui/frm_keying.h"
#include "ui/frm_morse.h"
#include "ui/frm_sound.h"
#include "ui/twips.h"

namespace brellix {
namespace {

// The client area and the places of the controls, in twips, relative to their container.
constexpr int kClientWidthTwips = 7890;
constexpr int kClientHeightTwips = 4545;
constexpr TwipsPlace kFrame1Place{120, 120, 6255, 1455};
// Rows Click and Shift lie in Frame1; row Ctrl lies on the window, over Frame1.
constexpr std::array<TwipsPlace, 3> kRowPlaces{{{360, 240, 5775, 375}, {480, 840, 5775, 375}, {360, 960, 5775, 375}}};
constexpr std::array<int, 3> kRowControlTops{120, 0, 120};
constexpr int kRowLabelLeft = 0;
constexpr int kRowLabelWidth = 735;
constexpr int kOptInputLeft = 1080;
constexpr int kOptOnOffLeft = 2040;
constexpr int kRoleButtonWidth = 735;
constexpr int kOptDontUseLeft = 4080;
constexpr int kOptDontUseWidth = 1215;
constexpr int kRowControlHeight = 255;
constexpr TwipsPlace kFrame5Place{120, 1680, 6255, 2055};
constexpr TwipsPlace kLabel4Place{600, 360, 1335, 255};
constexpr TwipsPlace kTxtTooPlace{4320, 360, 615, 270};
constexpr TwipsPlace kUdTooPlace{4920, 360, 240, 270};
constexpr TwipsPlace kLabel6Place{5280, 360, 495, 255};
constexpr TwipsPlace kLabel5Place{600, 720, 2055, 255};
constexpr TwipsPlace kTxtCharPlace{4320, 720, 615, 270};
constexpr TwipsPlace kUdCharPlace{4920, 720, 240, 270};
constexpr TwipsPlace kLabel7Place{5280, 720, 495, 255};
constexpr TwipsPlace kFrame6Place{240, 1080, 5895, 855};
constexpr TwipsPlace kCmdTestStartPlace{240, 240, 1095, 495};
constexpr TwipsPlace kCmdTestEndPlace{1320, 240, 1095, 495};
constexpr TwipsPlace kTxtTestSymbolPlace{2520, 240, 3135, 270};
constexpr TwipsPlace kTxtTestPlace{2520, 480, 3135, 270};
constexpr TwipsPlace kFrame7Place{120, 3840, 6255, 615};
constexpr TwipsPlace kLabel8Place{360, 240, 735, 255};
constexpr TwipsPlace kTxtWaitPlace{4320, 240, 615, 270};
constexpr TwipsPlace kUdWaitPlace{4920, 240, 240, 270};
constexpr TwipsPlace kLabel9Place{5280, 240, 495, 255};
constexpr TwipsPlace kCmdOKPlace{6480, 600, 1335, 375};
constexpr TwipsPlace kCmdCancelPlace{6480, 1080, 1335, 375};
constexpr TwipsPlace kCmdDefaultPlace{6480, 1680, 1335, 375};
constexpr TwipsPlace kCmdHelpPlace{6480, 2160, 1335, 375};
constexpr TwipsPlace kCmdSoundPlace{6480, 2760, 1335, 375};
constexpr TwipsPlace kCmdKeyingPlace{6480, 3240, 1335, 375};  // under cmdSound, as far as cmdCancel is under cmdOK

// The spinners: step, lowest, highest.
constexpr int kTimeStep = 10;
constexpr int kWaitStep = 1;
constexpr int kShortestWait = 0;
constexpr int kLongestWait = 100;

// What the defaults button shows; CharGap differs from the first-run value on purpose.
constexpr Settings kDialogDefaults{kRoleNone, kRoleExtended, kRoleInput, 100, 300, 10};

const char* const kCaption = QT_TRANSLATE_NOOP("brellix::frmOption", "ｵﾌﾟｼｮﾝ");
constexpr std::array<const char*, 3> kRowLabelNames{"Label1", "Label2", "Label3"};
constexpr std::array<const char*, 3> kRowLabelCaptions{QT_TRANSLATE_NOOP("brellix::frmOption", "ｸﾘｯｸ(&C)"),
                                                        QT_TRANSLATE_NOOP("brellix::frmOption", "C&trl ｷｰ"),
                                                        QT_TRANSLATE_NOOP("brellix::frmOption", "&Shift ｷｰ")};
constexpr std::array<const char*, 3> kRowNames{"Frame2", "Frame3", "Frame4"};

// The number a box shows; the boxes hold only numbers the dialog wrote.
int ShownNumber(const QLineEdit* box) { return box->text().toInt(); }

// A limit of the interval test from a box; a negative number counts as 0 ms.
std::uint32_t ShownLimit(const QLineEdit* box) {
  return static_cast<std::uint32_t>(std::max(0, ShownNumber(box)));
}

QLabel* MakeLabel(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place,
                  const QString& caption, QWidget* buddy = nullptr) {
  auto* label = at.Make<QLabel>(parent, name, place);
  label->setText(caption);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

// A number box: digits only, never typed into.
QLineEdit* MakeNumberBox(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place) {
  auto* box = at.Make<QLineEdit>(parent, name, place);
  box->setReadOnly(true);
  return box;
}

std::string ArrayName(const char* array, int index) { return std::string(array) + std::to_string(index); }

// In the sign font a blank is about as wide as the room between two signs of a
// code, so a blank between two toos ("･- -･･･") could not be told from none
// ("･--･･･"): the test box draws each blank a too wider.
QFont TestSymbolFont(const QFont& base) {
  QFont font = SignFont(base);
  font.setWordSpacing(QFontMetricsF(font).horizontalAdvance(QChar('-')));
  return font;
}

}  // namespace

UpDown::UpDown(QLineEdit* buddy, int step, int lowest, int highest, QWidget* parent)
    : QAbstractSpinBox(parent), buddy_(buddy), step_(step), lowest_(lowest), highest_(highest) {
  // Only the arrows show: the number is the buddy box's, and the spinner itself takes the focus.
  lineEdit()->setReadOnly(true);
  lineEdit()->hide();
  setFocusProxy(nullptr);
  setFocusPolicy(Qt::StrongFocus);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(false);
  // The arrows' enabling follows the number shown.
  connect(buddy_, &QLineEdit::textChanged, this, [this] { update(); });
}

void UpDown::stepBy(int steps) {
  const int stepped = std::clamp(ShownNumber(buddy_) + steps * step_, lowest_, highest_);
  buddy_->setText(QString::number(stepped));
}

QAbstractSpinBox::StepEnabled UpDown::stepEnabled() const {
  const int shown = ShownNumber(buddy_);
  StepEnabled enabled = StepNone;
  if (shown < highest_) enabled |= StepUpEnabled;
  if (shown > lowest_) enabled |= StepDownEnabled;
  return enabled;
}

frmOption::frmOption(modMorse& data, OptionDialogFacilities facilities, QWidget* parent)
    : QDialog(parent), data_(data), io_(std::move(facilities)) {
  setObjectName(QStringLiteral("frmOption"));
  setWindowTitle(tr(kCaption));
  // A fixed single border with a close box and neither minimize nor maximize box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  BuildControls();
  LoadOptionsIntoForm();
}

void frmOption::BuildControls() {
  const TwipsPlacer at(this);
  setFixedSize(at.Size(kClientWidthTwips, kClientHeightTwips));

  Frame1 = MakeCaptionedFrame(at, this, "Frame1", kFrame1Place, tr("入力", "the frame of the key sources"));
  for (int i = 0; i < 3; ++i) {
    // Each row its own container, so its three buttons form a group of their own.
    QWidget* container = i == static_cast<int>(KeySource::Ctrl) ? static_cast<QWidget*>(this) : Frame1;
    QWidget* row = at.Make<QWidget>(container, kRowNames[i], kRowPlaces[i]);
    rows_[i] = row;
    const int top = kRowControlTops[i];
    optInput[i] = at.Make<QRadioButton>(row, ArrayName("optInput", i).c_str(),
                                        {kOptInputLeft, top, kRoleButtonWidth, kRowControlHeight});
    optInput[i]->setText(tr("入力", "the role of keying characters"));
    optOnOff[i] = at.Make<QRadioButton>(row, ArrayName("optOnOff", i).c_str(),
                                        {kOptOnOffLeft, top, kRoleButtonWidth, kRowControlHeight});
    optOnOff[i]->setText(tr("拡張", "the role of keying control codes"));
    optDontUse[i] = at.Make<QRadioButton>(row, ArrayName("optDontUse", i).c_str(),
                                          {kOptDontUseLeft, top, kOptDontUseWidth, kRowControlHeight});
    optDontUse[i]->setText(tr("使用しない"));
    rowLabels_[i] = MakeLabel(at, row, kRowLabelNames[i], {kRowLabelLeft, top, kRowLabelWidth, kRowControlHeight},
                              tr(kRowLabelCaptions[i]));
    // The label's buddy is the row's selected button: the label's access key is registered,
    // and eventFilter gives that button the focus.
    for (QRadioButton* button : {optInput[i], optOnOff[i], optDontUse[i]}) {
      connect(button, &QRadioButton::toggled, this, [this, i, button](bool on) {
        if (on) rowLabels_[i]->setBuddy(button);
      });
    }
    rowLabels_[i]->installEventFilter(this);
  }
  rows_[static_cast<int>(KeySource::Ctrl)]->raise();  // Frame3 lies over Frame1

  Frame5 = MakeCaptionedFrame(at, this, "Frame5", kFrame5Place, tr("間隔"));
  txtToo = MakeNumberBox(at, Frame5, "txtToo", kTxtTooPlace);
  udToo = at.Put(new UpDown(txtToo, kTimeStep, kShortestTime, kLongestTime, Frame5), "udToo", kUdTooPlace);
  MakeLabel(at, Frame5, "Label4", kLabel4Place, tr("\"ﾂｰ\" の長さ(&L)"), udToo);
  MakeLabel(at, Frame5, "Label6", kLabel6Place, tr("ﾐﾘ秒"));
  txtChar = MakeNumberBox(at, Frame5, "txtChar", kTxtCharPlace);
  udChar = at.Put(new UpDown(txtChar, kTimeStep, kShortestTime, kLongestTime, Frame5), "udChar", kUdCharPlace);
  MakeLabel(at, Frame5, "Label5", kLabel5Place, tr("文字と文字の間の長さ(&I)"), udChar);
  MakeLabel(at, Frame5, "Label7", kLabel7Place, tr("ﾐﾘ秒"));

  Frame6 = MakeCaptionedFrame(at, Frame5, "Frame6", kFrame6Place, tr("ﾃｽﾄ"));
  cmdTestStart = MakeButton(at, Frame6, "cmdTestStart", kCmdTestStartPlace, tr("ﾃｽﾄ開始"));
  cmdTestEnd = MakeButton(at, Frame6, "cmdTestEnd", kCmdTestEndPlace, tr("ﾃｽﾄ終了"));
  cmdTestEnd->setEnabled(false);
  txtTestSymbol = at.Make<QLineEdit>(Frame6, "txtTestSymbol", kTxtTestSymbolPlace);
  txtTestSymbol->setReadOnly(true);
  // Its right-button release clears it; a context menu would only get in the way.
  txtTestSymbol->setContextMenuPolicy(Qt::NoContextMenu);
  txtTestSymbol->installEventFilter(this);
  txtTestSymbol->setFont(TestSymbolFont(txtTestSymbol->font()));
  QPalette buttonFace = txtTestSymbol->palette();
  buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
  txtTestSymbol->setPalette(buttonFace);
  txtTest = at.Make<QLineEdit>(Frame6, "txtTest", kTxtTestPlace);
  txtTest->setFrame(false);
  txtTest->setText(tr("ここで間隔をﾃｽﾄできます。"));
  txtTestSymbol->raise();  // the two boxes overlap by two pixels: the border of the one above shows

  Frame7 = MakeCaptionedFrame(at, this, "Frame7", kFrame7Place, tr("その他"));
  txtWait = MakeNumberBox(at, Frame7, "txtWait", kTxtWaitPlace);
  udWait = at.Put(new UpDown(txtWait, kWaitStep, kShortestWait, kLongestWait, Frame7), "udWait", kUdWaitPlace);
  MakeLabel(at, Frame7, "Label8", kLabel8Place, tr("ｳｪｲﾄ(&W)"), udWait);
  MakeLabel(at, Frame7, "Label9", kLabel9Place, tr("ﾐﾘ秒"));

  cmdOK = MakeButton(at, this, "cmdOK", kCmdOKPlace, tr("&OK"));
  cmdOK->setDefault(true);  // Enter
  cmdCancel = MakeButton(at, this, "cmdCancel", kCmdCancelPlace, tr("ｷｬﾝｾﾙ(&N)"));  // Esc: reject
  cmdDefault = MakeButton(at, this, "cmdDefault", kCmdDefaultPlace, tr("既定値に戻す"));
  cmdHelp = MakeButton(at, this, "cmdHelp", kCmdHelpPlace, tr("ﾍﾙﾌﾟ(&H)"));
  cmdSound = MakeButton(at, this, "cmdSound", kCmdSoundPlace, tr("音と表示(&F)"));
  cmdSound->setAutoDefault(false);
  cmdKeying = MakeButton(at, this, "cmdKeying", kCmdKeyingPlace, tr("入力方式(&K)"));
  cmdKeying->setAutoDefault(false);

  connect(cmdOK, &QPushButton::clicked, this, &frmOption::CmdOK);
  connect(cmdCancel, &QPushButton::clicked, this, &frmOption::reject);
  connect(cmdDefault, &QPushButton::clicked, this, &frmOption::CmdDefault);
  connect(cmdHelp, &QPushButton::clicked, this, [this] {
    if (io_.showHelp) io_.showHelp(kHelpOptions);
  });
  connect(cmdTestStart, &QPushButton::clicked, this, &frmOption::CmdTestStart);
  connect(cmdTestEnd, &QPushButton::clicked, this, &frmOption::CmdTestEnd);
  connect(cmdSound, &QPushButton::clicked, this, &frmOption::CmdSound);
  connect(cmdKeying, &QPushButton::clicked, this, &frmOption::CmdKeying);
}

void frmOption::CmdSound() {
  frmSound dialog(data_, {io_.files, io_.boxes, io_.tones}, this);
  if (dialog.exec() == QDialog::Accepted) io_.feedbackChanged();
}

void frmOption::CmdKeying() {
  // Its OK keeps the mode at once, as the sound dialog's does; the next interval test keys with it.
  frmKeying dialog(data_, {io_.files, io_.boxes}, this);
  dialog.exec();
}

void frmOption::SelectRole(int source, std::int32_t role) {
  // Only the exact values 1 and 2 are roles; anything else shows as not used.
  QRadioButton* chosen = role == kRoleInput ? optInput[source] : role == kRoleExtended ? optOnOff[source]
                                                                                        : optDontUse[source];
  chosen->setChecked(true);
}

std::int32_t frmOption::SelectedRole(int source) const {
  if (optInput[source]->isChecked()) return kRoleInput;
  if (optOnOff[source]->isChecked()) return kRoleExtended;
  return kRoleNone;
}

void frmOption::ShowSettings(const Settings& s) {
  SelectRole(static_cast<int>(KeySource::Click), s.ClickRole);
  SelectRole(static_cast<int>(KeySource::Ctrl), s.CtrlRole);
  SelectRole(static_cast<int>(KeySource::Shift), s.ShiftRole);
  txtToo->setText(QString::number(s.TooLength));
  txtChar->setText(QString::number(s.CharGap));
  txtWait->setText(QString::number(s.Wait));
}

void frmOption::LoadOptionsIntoForm() {
  ShowSettings(data_.settings);
}

void frmOption::CmdOK() {
  Settings chosen;
  chosen.ClickRole = SelectedRole(static_cast<int>(KeySource::Click));
  chosen.CtrlRole = SelectedRole(static_cast<int>(KeySource::Ctrl));
  chosen.ShiftRole = SelectedRole(static_cast<int>(KeySource::Shift));
  chosen.TooLength = static_cast<std::int16_t>(ShownNumber(txtToo));
  chosen.CharGap = static_cast<std::int16_t>(ShownNumber(txtChar));
  chosen.Wait = static_cast<std::int16_t>(ShownNumber(txtWait));
  // brellix.ini as the program holds it: the sound and keying dialogs keep their own settings.
  // On failure the dialog stays as the user set it, to try again or cancel.
  if (KeepSettings(data_, chosen, data_.extras, io_.files, io_.boxes, tr(kCaption))) accept();
}

bool KeepSettings(modMorse& data, const Settings& settings, const ExtraSettings& extras, FileSystem& files,
                  ModalBoxes& boxes, const QString& caption) {
  // Both files or neither; the program holds what the files hold.
  const SettingsKept kept = SaveAllSettings(settings, data.extras, extras, files);
  if (kept.settings) data.settings = settings;
  if (kept.extras) data.extras = *kept.extras;
  if (kept.reason.empty()) return true;
  boxes.ShowMessage(MessageIcon::Warning, caption.toStdString(), ReasonString(kept.reason), MessageButtons::Ok);
  return false;
}

void frmOption::CmdDefault() {
  ShowSettings(kDialogDefaults);
}

void frmOption::ShowTestRunning(bool running) {
  for (QWidget* fixed :
       std::initializer_list<QWidget*>{txtToo, udToo, txtChar, udChar, cmdTestStart, cmdDefault, cmdKeying}) {
    fixed->setEnabled(!running);
  }
  cmdTestEnd->setEnabled(running);
}

void frmOption::CmdTestStart() {
  // Where the key sources need a permission first, say what to do instead of showing nothing.
  const Reason reason = io_.prepareSampling();
  if (!reason.empty()) {
    io_.boxes.ShowMessage(MessageIcon::Warning, tr(kCaption).toStdString(), ReasonString(reason), MessageButtons::Ok);
    return;
  }
  ShowTestRunning(true);
  // Returns when the test ends: cmdTestEnd, or the dialog's unload, clears TestRunning.
  RunIntervalTest(*this, io_.test);
}

void frmOption::CmdTestEnd() {
  StopIntervalTest();
  ShowTestRunning(false);
}

void frmOption::StopIntervalTest() {
  testRunning_ = false;
  txtTestSymbol->clear();
}

void frmOption::done(int result) {
  StopIntervalTest();
  QDialog::done(result);
}

std::string frmOption::TestSymbolText() const { return txtTestSymbol->text().toStdString(); }

void frmOption::SetTestSymbolText(const std::string& text) { txtTestSymbol->setText(QString::fromStdString(text)); }

std::uint32_t frmOption::ShownTooLength() const { return ShownLimit(txtToo); }

std::uint32_t frmOption::ShownCharGap() const { return ShownLimit(txtChar); }

// The keying dialog keeps its settings at its own OK, and is greyed while a test
// runs: the program's settings are the ones shown.
bool frmOption::AdaptiveShown() const { return data_.extras.AdaptiveTiming; }

StyleSettings frmOption::StyleShown() const { return StyleSettingsOf(data_.extras); }

void frmOption::ShowLimitsInForce(const SignLimits& limits) {
  // The boxes follow the user as the test learns; OK keeps what they show.
  txtToo->setText(QString::number(limits.tooLength));
  txtChar->setText(QString::number(limits.charGap));
}

bool frmOption::eventFilter(QObject* watched, QEvent* event) {
  // A row's access key gives the focus to its selected button at once, as a group of
  // option buttons does. A label would also click its buddy button 100 ms later, which
  // would undo an arrow key pressed meanwhile.
  if (event->type() == QEvent::Shortcut) {
    for (int i = 0; i < 3; ++i) {
      if (watched != rowLabels_[i]) continue;
      window()->setAttribute(Qt::WA_KeyboardFocusChange);  // the focus frame shows where it went
      if (QWidget* selected = rowLabels_[i]->buddy()) selected->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  if (watched == txtTestSymbol && event->type() == QEvent::MouseButtonRelease &&
      static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton) {
    txtTestSymbol->clear();
  }
  return QDialog::eventFilter(watched, event);
}

void PlugInOptionDialog(frmMorse& owner, modMorse& data, IntervalTestFacilities test, FileSystem& files,
                        ModalBoxes& boxes, KeyingPreparation* preparation, TonePlayer* tones) {
  owner.SetOptionDialogOpener([&owner, &data, test, &files, &boxes, preparation, tones] {
    OptionDialogFacilities io{test, files, boxes, [&owner](std::int32_t context) { owner.ShowHelp(context); }};
    io.tones = tones;
    io.feedbackChanged = [&owner] { owner.ShowTypedLine(); };
    if (preparation != nullptr) io.prepareSampling = [preparation] { return preparation->PrepareSampling(); };
    frmOption dialog(data, io, &owner);
    // Modal to the main window only: a help window opened from the dialog stays usable.
    dialog.setWindowModality(Qt::WindowModal);
    // Returns once the dialog has closed and any interval test run from it has returned.
    dialog.exec();
  });
}

}  // namespace brellix
