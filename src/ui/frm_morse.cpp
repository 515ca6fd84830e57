#include "ui/frm_morse.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "platform/qt/qt_language.h"
#include "store/app_folder.h"
#include "store/custom_codes.h"
#include "store/extra_settings.h"
#include "store/settings.h"
#include "ui/captioned_frame.h"
#include "ui/frm_keying.h"
#include "ui/pictures.h"
#include "ui/program_version.h"
#include "ui/sign_label.h"
#include "ui/twips.h"
#include "ui/version_line.h"

namespace brellix {
namespace {

// The client area and the places of the controls, in twips: left, top, width, height.
constexpr int kClientWidthTwips = 3465;
constexpr int kClientHeightTwips = 1470;
constexpr TwipsPlace kImage1Place{120, 120, 1605, 465};
constexpr TwipsPlace kLblCodePlace{1800, 120, 1575, 255};
constexpr TwipsPlace kLblKeyPlace{1800, 360, 1575, 255};
constexpr TwipsPlace kImgMinIconPlace{1920, 600, 240, 240};
constexpr TwipsPlace kImgDisableIconPlace{2160, 600, 240, 240};
constexpr TwipsPlace kLblVerPlace{120, 720, 3255, 255};
constexpr TwipsPlace kLabel1Place{120, 960, 3255, 255};
constexpr TwipsPlace kTxtStatusPlace{0, 1200, 3465, 255};

constexpr int kStatePictureSize = 16;  // the pictures held by imgMinIcon and imgDisableIcon

const char* const kWindowCaption = "Brellix";
const char* const kTrayTip = "Brellix";
const char* const kWabunTrayTip = QT_TRANSLATE_NOOP("brellix::frmMorse", "Brellix 和文");  // while wabun mode is on
// %1 the last characters typed, while TypedLine is on.
const char* const kTypedLineTip = QT_TRANSLATE_NOOP("brellix::frmMorse", "入力した文字: %1");
const char* const kInformationLine = QT_TRANSLATE_NOOP("brellix::frmMorse", "ﾓｰﾙｽ符号で文字を入力するﾂｰﾙ");
const char* const kIconCaptionToTray = QT_TRANSLATE_NOOP("brellix::frmMorse", "ﾀｽｸﾊﾞｰに入れる(&I)");
const char* const kIconCaptionToWindow = QT_TRANSLATE_NOOP("brellix::frmMorse", "ｳｨﾝﾄﾞｳを表示(&W)");
// The help file of the language shown.
const char* const kHelpFile = QT_TRANSLATE_NOOP("brellix::frmMorse", "wendix.hlp");
const char* const kNoTrayText = QT_TRANSLATE_NOOP(
    "brellix::frmMorse",
    "通知領域が見つかりません。\r\n"
    "ｳｨﾝﾄﾞｳはﾀｽｸﾊﾞｰに入れずに、表示したままにします。");

template <typename Label = QLabel>
QLabel* MakeLabel(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place) {
  auto* label = at.Make<Label>(parent, name, place);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Menu_Start and Menu_Stop share the access key S, and one of them is always greyed.
// Qt counts a greyed item as a clash and only moves the selection; like the user
// expects, the key here chooses the one item of that key that can be chosen.
class EnabledAccessKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->text().size() != 1 || (key->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier))) return false;
    const QChar typed = key->text().at(0).toUpper();
    QAction* choosable = nullptr;
    int enabledMatches = 0;
    int greyedMatches = 0;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      const QKeySequence accessKey = QKeySequence::mnemonic(action->text());
      if (accessKey.isEmpty() || QChar(accessKey[0].key()).toUpper() != typed) continue;
      if (action->isEnabled()) {
        choosable = action;
        ++enabledMatches;
      } else {
        ++greyedMatches;
      }
    }
    if (enabledMatches != 1 || greyedMatches == 0) return false;  // Qt's own handling fits
    // Chosen through the menu itself, as Enter on the item, once this key press is done.
    menu->setActiveAction(choosable);
    QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    return true;
  }
};

QAction* MakeAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

constexpr int kSignFontPoints = 11;  // still within a label of 255 twips

}  // namespace

QFont SignFont(const QFont& base) {
  QFont font = base;
  font.setPointSize(kSignFontPoints);
  font.setBold(true);
  return font;
}

frmMorse::frmMorse(modMorse& data, MainWindowFacilities facilities, QWidget* parent)
    : QMainWindow(parent), data_(data), io_(facilities), trayTip_(kTrayTip) {
  setObjectName(QStringLiteral("frmMorse"));
  setWindowTitle(Text(kWindowCaption));
  // A fixed single border with a close box and neither minimize nor maximize box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(Picture(kWindowPicture));
  // The typed line is its tooltip, read while the window the user types into
  // has the focus: Qt shows the tooltips of active windows alone otherwise.
  setAttribute(Qt::WA_AlwaysShowToolTips);

  BuildControls();
  BuildMenus();
  setFixedSize(sizeHint());  // the client area under the menu bar, not resizable

  data_.showStatus = [this](const Reason& status) {
    txtStatus->setText(ReasonText(status));
    ShowModeInTrayTip();
  };
  io_.tray.OnLeftPress([this] { MenuIcon(); });
  io_.tray.OnRightPress([this] { ShowVersionBox(); });
  io_.tray.OnHostLost([this] { TrayHostLost(); });
  SetTonePlayer(nullptr);
}

void frmMorse::SetTonePlayer(TonePlayer* player) {
  feedback_ = std::make_unique<ChosenFeedback>(data_.extras, player, io_.keying.messages,
                                               [this](const std::string&) { ShowTypedLine(); });
}

void frmMorse::ShowTypedLine() {
  const std::string line = feedback_->Line();
  setToolTip(line.empty() ? QString() : tr(kTypedLineTip).arg(QString::fromStdString(line)));
  ShowModeInTrayTip();
}

frmMorse::~frmMorse() {
  // The window object goes as the program ends: an icon left in the notification area goes too.
  io_.tray.OnLeftPress(nullptr);
  io_.tray.OnRightPress(nullptr);
  io_.tray.OnHostLost(nullptr);
  io_.tray.Remove();
  data_.showStatus = nullptr;
}

void frmMorse::BuildControls() {
  const TwipsPlacer at(this);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(at.Size(kClientWidthTwips, kClientHeightTwips));
  setCentralWidget(client);

  Image1 = MakeLabel(at, client, "Image1", kImage1Place);
  Image1->setPixmap(Picture(kLogoPicture).pixmap(Image1->size()));

  // The signs are drawn as dots and bars large enough to be read at a glance.
  lblCode = MakeLabel<SignLabel>(at, client, "lblCode", kLblCodePlace);
  lblKey = MakeLabel<SignLabel>(at, client, "lblKey", kLblKeyPlace);
  const QFont signFont = SignFont(lblCode->font());
  lblCode->setFont(signFont);
  lblKey->setFont(signFont);
  QPalette highlighted = lblKey->palette();
  highlighted.setColor(QPalette::WindowText, highlighted.color(QPalette::Highlight));
  lblKey->setPalette(highlighted);

  imgMinIcon = MakeLabel(at, client, "imgMinIcon", kImgMinIconPlace);
  imgMinIcon->setPixmap(Picture(kSendingOnPicture).pixmap(kStatePictureSize));
  imgMinIcon->hide();
  imgDisableIcon = MakeLabel(at, client, "imgDisableIcon", kImgDisableIconPlace);
  imgDisableIcon->setPixmap(Picture(kSendingOffPicture).pixmap(kStatePictureSize));
  imgDisableIcon->hide();

  lblVer = MakeLabel(at, client, "lblVer", kLblVerPlace);
  lblVer->setText(QStringLiteral("Version"));
  Label1 = MakeLabel(at, client, "Label1", kLabel1Place);
  Label1->setText(tr(kInformationLine));

  txtStatus = MakeLabel(at, client, "txtStatus", kTxtStatusPlace);
  txtStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  txtStatus->setLineWidth(1);
  txtStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void frmMorse::BuildMenus() {
  menuBar()->setObjectName(QStringLiteral("menuBar"));

  Menu_Top = menuBar()->addMenu(tr("ﾒﾆｭｰ(&M)"));
  Menu_Top->setObjectName(QStringLiteral("Menu_Top"));
  Menu_Start = MakeAction(Menu_Top, "Menu_Start", tr("入力開始(&S)"));
  Menu_Stop = MakeAction(Menu_Top, "Menu_Stop", tr("入力終了(&S)"));
  Menu_Top->addSeparator();
  Menu_Icon = MakeAction(Menu_Top, "Menu_Icon", tr(kIconCaptionToTray));
  Menu_Option = MakeAction(Menu_Top, "Menu_Option", tr("ｵﾌﾟｼｮﾝ(&O)"));
  Menu_AddCode = MakeAction(Menu_Top, "Menu_AddCode", tr("ｶｽﾀﾑ符号の設定(&A)"));
  Menu_Top->addSeparator();
  Menu_Exit = MakeAction(Menu_Top, "Menu_Exit", tr("終了(&X)"));

  Help_Top = menuBar()->addMenu(tr("ﾍﾙﾌﾟ(&H)"));
  Help_Top->setObjectName(QStringLiteral("Help_Top"));
  Help_Help = MakeAction(Help_Top, "Help_Help", tr("ﾍﾙﾌﾟ(&H)"));
  Help_Morse = MakeAction(Help_Top, "Help_Morse", tr("ﾓｰﾙｽ符号一覧(&L)"));
  Help_Top->addSeparator();
  Help_Version = MakeAction(Help_Top, "Help_Version", tr("ﾊﾞｰｼﾞｮﾝ情報(&V)"));

  Menu_Top->installEventFilter(new EnabledAccessKeys(Menu_Top));

  connect(Menu_Top, &QMenu::aboutToShow, this, &frmMorse::MenuTopOpening);
  connect(Menu_Start, &QAction::triggered, this, &frmMorse::MenuStart);
  connect(Menu_Stop, &QAction::triggered, this, &frmMorse::MenuStop);
  connect(Menu_Icon, &QAction::triggered, this, &frmMorse::MenuIcon);
  connect(Menu_Option, &QAction::triggered, this, [this] {
    if (openOptionDialog_) openOptionDialog_();
  });
  connect(Menu_AddCode, &QAction::triggered, this, [this] {
    if (openAddCodeDialog_) openAddCodeDialog_();
  });
  connect(Menu_Exit, &QAction::triggered, this, &frmMorse::MenuExit);
  connect(Help_Help, &QAction::triggered, this, [this] { ShowHelp(kHelpContents); });
  connect(Help_Morse, &QAction::triggered, this, [this] { ShowHelp(kHelpMorseList); });
  connect(Help_Version, &QAction::triggered, this, &frmMorse::ShowVersionBox);
}

void frmMorse::Load() {
  LoadSettings(data_.settings, io_.files);
  LoadExtraSettings(data_.extras, io_.files);
  TellWhatBrellixIniCannotGive();
  LoadCustomCodes(data_.customCodes, io_.files);
  SetupVersionAndHelp();
}

void frmMorse::TellWhatBrellixIniCannotGive() {
  Reason told = ExtraSettingsLoadReport(data_.extras, io_.files);
  // Switches written by hand that cannot key the mode: the loop would leave one unused.
  const ExtraSettings& s = data_.extras;
  SwitchPart part = SwitchPart::Ton;
  const QString problem =
      SwitchesProblem({s.Style, s.TonSwitch, s.TooSwitch, s.EndSwitch, s.PaddleSpeed}, data_.settings, part);
  if (!problem.isEmpty()) {
    const Reason switches =
        tr("入力方式のｽｲｯﾁがこのままでは働きません。ｵﾌﾟｼｮﾝの「入力方式」で選び直してください。\n%1")
            .arg(problem)
            .toStdString();
    told = told.empty() ? switches : Reason("%1\n%2").With(std::move(told)).With(switches);
  }
  // Told once, in passing: a user on one switch cannot press OK.
  if (!told.empty()) io_.keying.messages.Show(Reason(kExtraSettingsFileName), told);
}

void frmMorse::SetupVersionAndHelp() {
  lblVer->setText(QString::fromStdString(VersionLine(kVersionMajor, kVersionMinor, kVersionRevision)));
  helpFile_ = HelpFilePath(io_.files, tr(kHelpFile).toStdString());
}

void frmMorse::ShowHelp(std::int32_t context) {
  io_.help.ShowHelp(helpFile_, kHelpContextCommand, context);
}

std::string frmMorse::CodeCaption() const { return lblCode->text().toStdString(); }

void frmMorse::SetCodeCaption(const std::string& caption) {
  lblCode->setText(QString::fromStdString(caption));
}

std::string frmMorse::KeyCaption() const { return lblKey->text().toStdString(); }

void frmMorse::SetKeyCaption(const std::string& caption) {
  lblKey->setText(QString::fromStdString(caption));
}

void frmMorse::UpdateStateIcon(bool enabled) {
  statePicture_ = enabled ? kSendingOnPicture : kSendingOffPicture;
  setWindowIcon(Picture(statePicture_.c_str()));
  if (trayIconShown_) io_.tray.Modify(statePicture_);
}

void frmMorse::MenuTopOpening() {
  // The dialogs change the settings and the custom codes: never while the loop reads them.
  Menu_Start->setEnabled(!running_);
  Menu_Option->setEnabled(!running_);
  Menu_AddCode->setEnabled(!running_);
  Menu_Stop->setEnabled(running_);
}

void frmMorse::MenuStart() {
  if (loopActive_) return;
  loopActive_ = true;
  // Readying may wait for the user (a consent asked by the desktop), with the window usable.
  const Reason reason = preparation_ != nullptr ? preparation_->PrepareKeying() : Reason();
  if (!reason.empty()) {
    if (!unloadPending_) {
      io_.keying.boxes.ShowMessage(MessageIcon::Warning, kWindowCaption, ReasonString(reason), MessageButtons::Ok);
    }
  } else if (!unloadPending_) {
    const Settings before = data_.settings;
    RunKeyingLoop(data_, *this, io_.keying, feedback_.get());
    KeepLearnedTimes(before);
  }
  if (reason.empty() && preparation_ != nullptr) preparation_->KeyingEnded();
  loopActive_ = false;
  if (unloadPending_) {
    unloadPending_ = false;
    emit unloaded();
  }
}

void frmMorse::KeepLearnedTimes(const Settings& before) {
  // Adaptive timing left the user's own speed in the settings: the next start begins there.
  if (data_.settings == before) return;
  const SaveResult saved = SaveSettings(data_.settings, io_.files);
  if (!saved.ok && !unloadPending_) {
    io_.keying.boxes.ShowMessage(MessageIcon::Warning, kWindowCaption, ReasonString(saved.reason),
                                 MessageButtons::Ok);
  }
}

void frmMorse::MenuStop() { running_ = false; }

void frmMorse::MenuIcon() {
  if (isVisible()) {
    if (!io_.tray.Available()) {
      // Hidden without an icon to bring it back, the window would be lost to the user.
      io_.keying.boxes.ShowMessage(MessageIcon::Warning, kWindowCaption, tr(kNoTrayText).toStdString(),
                                   MessageButtons::Ok);
      return;
    }
    AddTrayIcon();
    Menu_Icon->setText(tr(kIconCaptionToWindow));
    hide();
  } else {
    RemoveTrayIcon();
    Menu_Icon->setText(tr(kIconCaptionToTray));
    show();
  }
}

void frmMorse::AddTrayIcon() {
  // The icon shows the state the window's icon shows; sending on before keying first starts.
  io_.tray.Add(statePicture_, trayTip_);
  trayIconShown_ = true;
}

void frmMorse::ShowModeInTrayTip() {
  std::string tip = data_.mode.wabun ? tr(kWabunTrayTip).toStdString() : kTrayTip;
  const std::string line = feedback_ ? feedback_->Line() : std::string();
  if (!line.empty()) tip += "\n" + tr(kTypedLineTip).arg(QString::fromStdString(line)).toStdString();
  if (tip == trayTip_) return;
  trayTip_ = tip;
  // Showing the icon again replaces its tip.
  if (trayIconShown_) io_.tray.Add(statePicture_, trayTip_);
}

void frmMorse::RemoveTrayIcon() {
  io_.tray.Remove();
  trayIconShown_ = false;
}

void frmMorse::TrayHostLost() {
  // The icon went with its notification area: without the window nothing would be left.
  if (!trayIconShown_) return;
  trayIconShown_ = false;
  Menu_Icon->setText(tr(kIconCaptionToTray));
  show();
}

void frmMorse::BringForward() {
  if (unloadPending_) return;  // closing: the program ends once the loop returns
  if (!isVisible() && trayIconShown_) {
    MenuIcon();
  } else {
    show();
  }
  raise();
  activateWindow();
}

void frmMorse::StartKeyingSoon() {
  QMetaObject::invokeMethod(Menu_Start, &QAction::trigger, Qt::QueuedConnection);
}

void frmMorse::MenuExit() { close(); }

void frmMorse::ShowVersionBox() {
  io_.keying.boxes.ShowMessage(MessageIcon::Information, kWindowCaption,
                               lblVer->text().toStdString() + "\r\n" + Label1->text().toStdString(),
                               MessageButtons::Ok);
}

void frmMorse::closeEvent(QCloseEvent* event) {
  // Unload: never refused. The keying loop ends after its pass.
  running_ = false;
  if (loopActive_) {
    // Menu_Start still runs the loop on this window; it reports the unload once the loop is done.
    unloadPending_ = true;
    hide();
    event->ignore();
    return;
  }
  event->accept();
  emit unloaded();
}

}  // namespace brellix
