// frmKeying: the keying mode, its switches and adaptive timing, reached from the
// options dialog; what it greys for each mode; OK keeping the settings in
// brellix.ini with wendix.dat, all or nothing; Cancel; the keyboard alone.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

#include "main_window_rig.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/recording_modal_boxes.h"
#include "store/extra_settings.h"
#include "store/settings.h"
#include "ui/frm_keying.h"
#include "ui/frm_option.h"
#include "when_modal_opens.h"

using namespace brellix;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kSettingsPath = "/opt/brellix/wendix.dat";
const std::string kExtraSettingsPath = "/opt/brellix/brellix.ini";
const char* const kStyleOptions[] = {"optLength", "optTwoSwitches", "optIambicA", "optIambicB"};

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string FileText(const FakeFileSystem& files, const std::string& path) {
  const auto found = files.files.find(path);
  return found == files.files.end() ? std::string("(none)") : std::string(found->second.begin(), found->second.end());
}

struct KeyingRig {
  FakeFileSystem files;
  RecordingModalBoxes boxes;
  modMorse data;
  std::unique_ptr<frmKeying> dialog;

  explicit KeyingRig(const ExtraSettings& extras = {}, const std::optional<Bytes>& file = std::nullopt) {
    data.extras = extras;
    if (file) {
      files.files[kExtraSettingsPath] = *file;
      LoadExtraSettings(data.extras, files);
    }
    Open();
  }
  void Open() {
    dialog = std::make_unique<frmKeying>(data, KeyingDialogFacilities{files, boxes});
    dialog->show();
  }
  template <typename T>
  T* Find(const char* name) const {
    return FindIn<T>(dialog.get(), QString::fromLatin1(name));
  }
  void Click(const char* button) const { Find<QPushButton>(button)->click(); }
  bool Enabled(const char* name) const { return Find<QWidget>(name)->isEnabled(); }
  // Chooses the switch in a list as the user does, by its place in the list.
  void ChooseSwitch(const char* list, KeySwitch key) const {
    auto* box = Find<QComboBox>(list);
    box->setCurrentIndex(box->findData(static_cast<int>(key)));
  }
  KeySwitch Shown(const char* list) const { return static_cast<KeySwitch>(Find<QComboBox>(list)->currentData().toInt()); }
  // The option button of the mode checked; empty when none is.
  QString CheckedStyle() const {
    for (const char* name : kStyleOptions) {
      if (Find<QRadioButton>(name)->isChecked()) return QString::fromLatin1(name);
    }
    return {};
  }
  void MakeActive() const {
    QApplication::setActiveWindow(dialog.get());
    if (!QTest::qWaitForWindowActive(dialog.get())) qFatal("the dialog did not become active");
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
};

}  // namespace

class FrmKeyingTest : public QObject {
  Q_OBJECT

 private slots:
  // Every setting shows as loaded; every control has its name, the lists their eight sources.
  void controlsShowTheSettings_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("checked");
    QTest::newRow("by length") << int(KeyingStyle::ByLength) << "optLength";
    QTest::newRow("two switches") << int(KeyingStyle::TwoSwitches) << "optTwoSwitches";
    QTest::newRow("iambic A") << int(KeyingStyle::IambicA) << "optIambicA";
    QTest::newRow("iambic B") << int(KeyingStyle::IambicB) << "optIambicB";
  }
  void controlsShowTheSettings() {
    QFETCH(int, style);
    QFETCH(QString, checked);
    const ExtraSettings extras{.AdaptiveTiming = true, .Style = static_cast<KeyingStyle>(style),
                               .TonSwitch = KeySwitch::Shift, .TooSwitch = KeySwitch::RightShift,
                               .EndSwitch = KeySwitch::Click, .PaddleSpeed = 35};
    KeyingRig rig(extras);
    QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("入力方式"));
    QCOMPARE(rig.CheckedStyle(), checked);
    QVERIFY(rig.Find<QCheckBox>("chkAdaptive")->isChecked());
    QCOMPARE(rig.Shown("cboTonSwitch"), KeySwitch::Shift);
    QCOMPARE(rig.Shown("cboTooSwitch"), KeySwitch::RightShift);
    QCOMPARE(rig.Shown("cboEndSwitch"), KeySwitch::Click);
    auto* speed = rig.Find<QSpinBox>("txtPaddleSpeed");
    QCOMPARE(speed->value(), 35);
    QCOMPARE(speed->minimum(), 5);
    QCOMPARE(speed->maximum(), 60);
    QStringList sources;
    auto* list = rig.Find<QComboBox>("cboEndSwitch");
    for (int i = 0; i < list->count(); ++i) sources << list->itemText(i);
    QCOMPARE(sources.join(QStringLiteral(", ")),
             QStringLiteral("ｸﾘｯｸ, Ctrl, Shift, 左 Ctrl, 右 Ctrl, 左 Shift, 右 Shift, なし"));
    for (const QWidget* container :
         {static_cast<QWidget*>(rig.dialog.get()), rig.Find<QWidget>("fraMode"), rig.Find<QWidget>("fraSwitches")}) {
      for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
      }
    }
  }

  // What each mode does not use is greyed, and keeps its value: the ton and too
  // switches outside the length mode, the speed on a paddle, adaptive timing
  // where the lengths or the gap are judged. The end switch works in every mode.
  void greyingFollowsTheModeChosen_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<bool>("speed");
    QTest::addColumn<bool>("adaptive");
    QTest::newRow("by length") << "optLength" << false << false << true;
    QTest::newRow("two switches") << "optTwoSwitches" << true << false << true;
    QTest::newRow("iambic A") << "optIambicA" << true << true << false;
    QTest::newRow("iambic B") << "optIambicB" << true << true << false;
  }
  void greyingFollowsTheModeChosen() {
    QFETCH(QString, option);
    QFETCH(bool, switches);
    QFETCH(bool, speed);
    QFETCH(bool, adaptive);
    // Loaded in the mode, and chosen from another one.
    for (const KeyingStyle from : {KeyingStyle::ByLength, KeyingStyle::IambicA}) {
      KeyingRig rig(ExtraSettings{.Style = from});
      rig.Find<QRadioButton>(option.toLatin1().constData())->click();
      for (const char* name : {"lblTonSwitch", "cboTonSwitch", "lblTooSwitch", "cboTooSwitch"}) {
        QVERIFY2(rig.Enabled(name) == switches, name);
      }
      QCOMPARE(rig.Enabled("lblPaddleSpeed"), speed);
      QCOMPARE(rig.Enabled("txtPaddleSpeed"), speed);
      QCOMPARE(rig.Enabled("chkAdaptive"), adaptive);
      QVERIFY(rig.Enabled("lblEndSwitch"));
      QVERIFY(rig.Enabled("cboEndSwitch"));
      QCOMPARE(rig.Shown("cboTonSwitch"), KeySwitch::LeftCtrl);
    }
  }

  // OK keeps every setting in brellix.ini and the program, with wendix.dat as the
  // program holds it; Cancel keeps nothing and makes no file.
  void okKeepsTheSettingsCancelKeepsNothing() {
    KeyingRig cancelled;
    cancelled.Find<QRadioButton>("optIambicB")->click();
    cancelled.Find<QCheckBox>("chkAdaptive")->click();
    cancelled.ChooseSwitch("cboEndSwitch", KeySwitch::Click);
    cancelled.Click("cmdCancel");
    QCOMPARE(cancelled.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(cancelled.data.extras, ExtraSettings{});
    QCOMPARE(FileText(cancelled.files, kExtraSettingsPath), std::string("(none)"));
    QCOMPARE(FileText(cancelled.files, kSettingsPath), std::string("(none)"));

    KeyingRig rig;
    rig.data.settings = Settings{0, 1, 2, 120, 240, 8};
    rig.Find<QRadioButton>("optIambicB")->click();
    rig.ChooseSwitch("cboTonSwitch", KeySwitch::RightCtrl);
    rig.ChooseSwitch("cboTooSwitch", KeySwitch::LeftCtrl);
    rig.ChooseSwitch("cboEndSwitch", KeySwitch::Shift);
    rig.Find<QSpinBox>("txtPaddleSpeed")->setValue(35);
    rig.Click("cmdOK");
    QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(rig.data.extras.Style, KeyingStyle::IambicB);
    QCOMPARE(rig.data.extras.TonSwitch, KeySwitch::RightCtrl);
    QCOMPARE(rig.data.extras.TooSwitch, KeySwitch::LeftCtrl);
    QCOMPARE(rig.data.extras.EndSwitch, KeySwitch::Shift);
    QCOMPARE(rig.data.extras.PaddleSpeed, std::uint16_t{35});
    QVERIFY(!rig.data.extras.AdaptiveTiming);
    QCOMPARE(FileText(rig.files, kExtraSettingsPath),
             std::string("# Brellix: settings beyond wendix.dat\nKeyingMode=iambic-b\nTonSwitch=right-ctrl\n"
                         "TooSwitch=left-ctrl\nEndSwitch=shift\nPaddleSpeed=35\n"));
    QCOMPARE(rig.files.files.at(kSettingsPath), SettingsFileBytes(Settings{0, 1, 2, 120, 240, 8}, {}));
    QVERIFY(rig.boxes.messages().empty());
  }

  // A line of brellix.ini the program does not use stays byte for byte while its
  // setting is not changed here; chosen anew here, the line takes the new value.
  void aLineNotUsedStaysUntilItsSettingIsChosen() {
    const Bytes file = TextBytes("KeyingMode=paddle\r\nEndSwitch=foot\r\n# mine\r\n");
    KeyingRig kept({}, file);
    QCOMPARE(kept.data.extras.unusedLines.size(), std::size_t{2});
    QCOMPARE(kept.CheckedStyle(), QStringLiteral("optLength"));
    kept.Find<QCheckBox>("chkAdaptive")->click();
    kept.Click("cmdOK");
    QCOMPARE(FileText(kept.files, kExtraSettingsPath),
             std::string("KeyingMode=paddle\r\nEndSwitch=foot\r\n# mine\r\nAdaptiveTiming=1\r\n"));

    KeyingRig chosen({}, file);
    chosen.Find<QRadioButton>("optTwoSwitches")->click();
    chosen.Click("cmdOK");
    QCOMPARE(FileText(chosen.files, kExtraSettingsPath),
             std::string("KeyingMode=two-switches\r\nEndSwitch=foot\r\n# mine\r\n"));
  }

  // Switches that cannot key the mode shown: a box says why, the list to mend has
  // the focus, and nothing is kept; a mode that does not use them takes them as they are.
  void okRefusesSwitchesThatCannotKeyTheMode_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("ton");
    QTest::addColumn<int>("too");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("said");  // empty: kept
    QTest::addColumn<QString>("focused");
    const auto sameKey = [](const char* first, const char* second, const char* firstKey, const char* secondKey) {
      return QStringLiteral("%1と%2に同じｷｰは使えません（%3 と %4）。別々のｷｰを選んでください。")
          .arg(QString::fromUtf8(first), QString::fromUtf8(second), QString::fromUtf8(firstKey),
               QString::fromUtf8(secondKey));
    };
    QTest::newRow("no ton switch") << "optTwoSwitches" << int(KeySwitch::Unused) << int(KeySwitch::RightCtrl)
                                   << int(KeySwitch::Unused)
                                   << "この打ち方では、ﾄﾝとﾂｰのｽｲｯﾁを両方選んでください。" << "cboTonSwitch";
    QTest::newRow("no too switch") << "optIambicA" << int(KeySwitch::LeftCtrl) << int(KeySwitch::Unused)
                                   << int(KeySwitch::Unused)
                                   << "この打ち方では、ﾄﾝとﾂｰのｽｲｯﾁを両方選んでください。" << "cboTooSwitch";
    QTest::newRow("ton and too the same") << "optIambicB" << int(KeySwitch::LeftShift) << int(KeySwitch::LeftShift)
                                          << int(KeySwitch::Unused)
                                          << sameKey("ﾄﾝのｽｲｯﾁ", "ﾂｰのｽｲｯﾁ", "左 Shift", "左 Shift")
                                          << "cboTooSwitch";
    QTest::newRow("Ctrl beside its left side") << "optTwoSwitches" << int(KeySwitch::Ctrl) << int(KeySwitch::LeftCtrl)
                                               << int(KeySwitch::Unused)
                                               << sameKey("ﾄﾝのｽｲｯﾁ", "ﾂｰのｽｲｯﾁ", "Ctrl", "左 Ctrl")
                                               << "cboTooSwitch";
    QTest::newRow("the end switch is the ton switch")
        << "optTwoSwitches" << int(KeySwitch::Click) << int(KeySwitch::Shift) << int(KeySwitch::Click)
        << sameKey("文字を終えるｽｲｯﾁ", "ﾄﾝのｽｲｯﾁ", "ｸﾘｯｸ", "ｸﾘｯｸ") << "cboTonSwitch";
    QTest::newRow("the end switch beside the too switch")
        << "optIambicA" << int(KeySwitch::LeftCtrl) << int(KeySwitch::RightShift) << int(KeySwitch::Shift)
        << sameKey("文字を終えるｽｲｯﾁ", "ﾂｰのｽｲｯﾁ", "Shift", "右 Shift") << "cboTooSwitch";
    QTest::newRow("the two sides of Ctrl") << "optIambicB" << int(KeySwitch::LeftCtrl) << int(KeySwitch::RightCtrl)
                                           << int(KeySwitch::Shift) << "" << "";
    QTest::newRow("by length: ton and too not used") << "optLength" << int(KeySwitch::Unused)
                                                     << int(KeySwitch::Unused) << int(KeySwitch::Click) << ""
                                                     << "";
    QTest::newRow("by length: the end switch beside them") << "optLength" << int(KeySwitch::LeftCtrl)
                                                           << int(KeySwitch::Ctrl) << int(KeySwitch::Ctrl) << ""
                                                           << "";
  }
  void okRefusesSwitchesThatCannotKeyTheMode() {
    QFETCH(QString, option);
    QFETCH(int, ton);
    QFETCH(int, too);
    QFETCH(int, end);
    QFETCH(QString, said);
    QFETCH(QString, focused);
    KeyingRig rig;
    rig.MakeActive();
    rig.Find<QRadioButton>(option.toLatin1().constData())->click();
    rig.ChooseSwitch("cboTonSwitch", static_cast<KeySwitch>(ton));
    rig.ChooseSwitch("cboTooSwitch", static_cast<KeySwitch>(too));
    rig.ChooseSwitch("cboEndSwitch", static_cast<KeySwitch>(end));
    rig.Click("cmdOK");
    if (said.isEmpty()) {
      QVERIFY(rig.boxes.messages().empty());
      QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
      QCOMPARE(rig.data.extras.TonSwitch, static_cast<KeySwitch>(ton));
      QCOMPARE(rig.data.extras.EndSwitch, static_cast<KeySwitch>(end));
      return;
    }
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(rig.boxes.messages()[0].title), QStringLiteral("入力方式"));
    QCOMPARE(QString::fromStdString(rig.boxes.messages()[0].text), said);
    QVERIFY(rig.dialog->isVisible());
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>(focused.toLatin1().constData()));
    QCOMPARE(rig.data.extras, ExtraSettings{});
    QCOMPARE(FileText(rig.files, kExtraSettingsPath), std::string("(none)"));
  }

  // By length the keys of the Input role key the letters: an end switch that
  // takes the whole of the only one would leave a user on one switch locked out.
  void okRefusesAnEndSwitchThatTakesTheOnlyKeyOfLetters_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("shiftRole");
    QTest::addColumn<int>("clickRole");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the only Input key") << "optLength" << int(kRoleInput) << int(kRoleNone) << int(KeySwitch::Shift)
                                        << true;
    QTest::newRow("one side of it") << "optLength" << int(kRoleInput) << int(kRoleNone)
                                    << int(KeySwitch::LeftShift) << false;
    QTest::newRow("another key keys letters too")
        << "optLength" << int(kRoleInput) << int(kRoleInput) << int(KeySwitch::Shift) << false;
    QTest::newRow("a key of the Extended role") << "optLength" << int(kRoleExtended) << int(kRoleInput)
                                                << int(KeySwitch::Shift) << false;
    QTest::newRow("two switches key the letters")
        << "optTwoSwitches" << int(kRoleInput) << int(kRoleNone) << int(KeySwitch::Shift) << false;
  }
  void okRefusesAnEndSwitchThatTakesTheOnlyKeyOfLetters() {
    QFETCH(QString, option);
    QFETCH(int, shiftRole);
    QFETCH(int, clickRole);
    QFETCH(int, end);
    QFETCH(bool, refused);
    KeyingRig rig;
    rig.data.settings.ShiftRole = shiftRole;
    rig.data.settings.ClickRole = clickRole;
    rig.MakeActive();
    rig.Find<QRadioButton>(option.toLatin1().constData())->click();
    rig.ChooseSwitch("cboEndSwitch", static_cast<KeySwitch>(end));
    rig.Click("cmdOK");
    if (!refused) {
      QVERIFY(rig.boxes.messages().empty());
      QCOMPARE(rig.data.extras.EndSwitch, static_cast<KeySwitch>(end));
      return;
    }
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(rig.boxes.messages()[0].text),
             QStringLiteral("文字を終えるｽｲｯﾁに Shift を選ぶと、文字を打つｷｰがなくなります。別のｷｰを選んでください。"));
    QVERIFY(rig.dialog->isVisible());
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("cboEndSwitch"));
    QCOMPARE(rig.data.extras, ExtraSettings{});
  }

  // OK goes through the save of both files: a brellix.ini that cannot be written
  // keeps everything as it was, and says why; a damaged one is kept and not replaced.
  void okKeepsBothFilesOrNeither_data() {
    QTest::addColumn<QString>("extrasFile");  // as it is on disk; empty: none
    QTest::addColumn<QString>("failing");     // the file whose write fails; empty: none
    QTest::addColumn<QString>("said");
    const QString nothingChanged = QStringLiteral("設定はどれも変わっていません。ﾌｧｲﾙも前のままです。");
    QTest::newRow("brellix.ini cannot be written")
        << "AdaptiveTiming=0\n" << "brellix.ini"
        << QStringLiteral("設定を保存できませんでした（brellix.ini）。\nﾌｫﾙﾀﾞに書き込めません。\n") + nothingChanged;
    QTest::newRow("wendix.dat cannot be written")
        << "" << "wendix.dat"
        << QStringLiteral("設定を保存できませんでした（wendix.dat）。\nﾌｫﾙﾀﾞに書き込めません。\n") + nothingChanged;
    QTest::newRow("brellix.ini damaged")
        << "AdaptiveTiming=7\n" << ""
        << QStringLiteral("設定を保存できませんでした（brellix.ini）。\n"
                          "起動したときに読み込めなかったﾌｧｲﾙなので、中の設定を失わないようにそのままにします。\n"
                          "ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。\n"
                          "/opt/brellix/brellix.ini\n") +
               nothingChanged;
  }
  void okKeepsBothFilesOrNeither() {
    QFETCH(QString, extrasFile);
    QFETCH(QString, failing);
    QFETCH(QString, said);
    const std::optional<Bytes> file =
        extrasFile.isEmpty() ? std::nullopt : std::optional<Bytes>(TextBytes(extrasFile.toStdString()));
    KeyingRig rig({}, file);
    const Bytes oldSettings = SettingsFileBytes(kFirstRunSettings, Bytes(4, 0xEE));
    rig.files.files[kSettingsPath] = oldSettings;
    const ExtraSettings before = rig.data.extras;
    const std::string failingPath = "/opt/brellix/" + failing.toStdString();
    rig.files.replaceFailureOf = [&](const std::string& path) {
      return !failing.isEmpty() && path == failingPath ? Reason("ﾌｫﾙﾀﾞに書き込めません。") : Reason();
    };
    rig.Find<QRadioButton>("optTwoSwitches")->click();
    rig.Click("cmdOK");
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(rig.boxes.messages()[0].text), said);
    QVERIFY(rig.dialog->isVisible());
    QCOMPARE(rig.CheckedStyle(), QStringLiteral("optTwoSwitches"));
    QCOMPARE(rig.data.extras, before);
    QCOMPARE(rig.files.files.at(kSettingsPath), oldSettings);
    QCOMPARE(FileText(rig.files, kExtraSettingsPath), file ? std::string(file->begin(), file->end()) : "(none)");
    rig.Click("cmdCancel");
    QCOMPARE(rig.data.extras, before);
  }

  // The keyboard alone: each mode by its access key, each list by its label's, the
  // Tab key top to bottom, Enter for OK, Esc for Cancel.
  void theKeyboardAloneSetsEverything() {
    KeyingRig rig;
    rig.MakeActive();
    rig.Find<QWidget>("cmdCancel")->setFocus();
    // An access key focuses its option button at once and checks it a moment later, as a click.
    const std::vector<std::pair<Qt::Key, const char*>> modes = {
        {Qt::Key_2, "optTwoSwitches"}, {Qt::Key_I, "optIambicA"}, {Qt::Key_B, "optIambicB"}, {Qt::Key_L, "optLength"}};
    for (const auto& [key, option] : modes) {
      rig.Key(key, Qt::AltModifier);
      QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>(option));
      QTRY_COMPARE(rig.CheckedStyle(), QString::fromLatin1(option));
    }
    rig.Key(Qt::Key_Down);  // an arrow moves among the modes
    QCOMPARE(rig.CheckedStyle(), QStringLiteral("optTwoSwitches"));

    // Tab walks every control the mode uses once, top to bottom, and comes back to the mode.
    QStringList walked;
    for (int i = 0; i < 7; ++i) {
      rig.Key(Qt::Key_Tab);
      walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked.join(' '), QStringLiteral("chkAdaptive cboTonSwitch cboTooSwitch cboEndSwitch cmdOK cmdCancel "
                                              "optTwoSwitches"));

    rig.Key(Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(rig.Find<QCheckBox>("chkAdaptive")->isChecked());
    rig.Key(Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("cboTonSwitch"));
    rig.Key(Qt::Key_Up);  // 左 Ctrl to Shift
    rig.Key(Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("cboTooSwitch"));
    rig.Key(Qt::Key_Up);  // 右 Ctrl to 左 Ctrl
    rig.Key(Qt::Key_E, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("cboEndSwitch"));
    rig.Key(Qt::Key_Home);  // なし to ｸﾘｯｸ
    rig.Key(Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(rig.CheckedStyle(), QStringLiteral("optIambicB"));
    rig.Key(Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("txtPaddleSpeed"));
    rig.Key(Qt::Key_Up);
    rig.Key(Qt::Key_Up);

    // Enter is OK wherever the focus is, a list included.
    rig.Key(Qt::Key_E, Qt::AltModifier);
    rig.Key(Qt::Key_Return);
    QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(rig.data.extras.Style, KeyingStyle::IambicB);
    QVERIFY(rig.data.extras.AdaptiveTiming);
    QCOMPARE(rig.data.extras.TonSwitch, KeySwitch::Shift);
    QCOMPARE(rig.data.extras.TooSwitch, KeySwitch::LeftCtrl);
    QCOMPARE(rig.data.extras.EndSwitch, KeySwitch::Click);
    QCOMPARE(rig.data.extras.PaddleSpeed, std::uint16_t{22});

    // Esc is Cancel.
    rig.Open();
    rig.MakeActive();
    rig.Key(Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(rig.CheckedStyle(), QStringLiteral("optLength"));
    rig.Key(Qt::Key_Escape);
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.data.extras.Style, KeyingStyle::IambicB);
  }

  // The adaptive check box lives here now: the options dialog has none, its その他
  // frame holds the wait alone, and its OK and defaults leave the setting alone.
  void theAdaptiveBoxMovedHereFromTheOptionsDialog() {
    MainWindowRig main(false);
    main.files.files[kExtraSettingsPath] = TextBytes("AdaptiveTiming=1\n");
    main.window->Load();
    main.window->show();
    PlugInOptionDialog(*main.window, main.data, {main.sampler, main.clock, main.clock, main.pump}, main.files,
                       main.boxes);
    bool opened = false;
    testing::WhenModalOpens([&](QWidget* options) {
      QVERIFY(options->findChild<QCheckBox*>() == nullptr);
      QStringList inFrame7;
      for (QWidget* child : FindIn<QWidget>(options, "Frame7")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The frame's own border and caption aside.
        if (!child->objectName().isEmpty() && !child->objectName().endsWith(QStringLiteral("Caption"))) {
          inFrame7 << child->objectName();
        }
      }
      inFrame7.sort();
      QCOMPARE(inFrame7.join(' '), QStringLiteral("Label8 Label9 txtWait udWait"));
      auto* keying = FindIn<QPushButton>(options, "cmdKeying");
      QCOMPARE(keying->text(), QStringLiteral("入力方式(&K)"));
      testing::WhenModalOpens([&](QWidget* dialog) {
        opened = dialog->objectName() == QStringLiteral("frmKeying");
        auto* adaptive = FindIn<QCheckBox>(dialog, "chkAdaptive");
        QCOMPARE(adaptive->text(), QStringLiteral("ﾂｰと間隔を自動で合わせる(&A)"));
        QVERIFY(adaptive->isChecked());
        adaptive->click();
        FindIn<QPushButton>(dialog, "cmdOK")->click();
      });
      keying->click();
      // Kept at the keying dialog's OK, and left so by the options dialog's defaults and OK.
      QVERIFY(!main.data.extras.AdaptiveTiming);
      FindIn<QPushButton>(options, "cmdDefault")->click();
      FindIn<QPushButton>(options, "cmdOK")->click();
    });
    main.Trigger("Menu_Option");
    QVERIFY(opened);
    QVERIFY(!main.data.extras.AdaptiveTiming);
    QCOMPARE(FileText(main.files, kExtraSettingsPath), std::string("AdaptiveTiming=0\n"));
    QVERIFY(main.boxes.messages().empty());
  }
};

QTEST_MAIN(FrmKeyingTest)
#include "frm_keying_test.moc"
