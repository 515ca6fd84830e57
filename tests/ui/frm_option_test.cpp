// The options dialog: its controls, loading and storing the settings, the
// spinners, the defaults, help, a failed save, and the interval test run from it
// under a scripted clock and scripted key states.

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

#include "engine/morse_data.h"
#include "main_window_rig.h"
#include "when_modal_opens.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_help_viewer.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "store/extra_settings.h"
#include "store/settings.h"
#include "ui/frm_morse.h"
#include "ui/frm_option.h"
#include "ui/program_font.h"

using namespace brellix;
using brellix::testing::WhenModalOpens;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The flags stand for Ctrl, Shift and the left button, in that order. A pass scripted with one of
// these constants has one source down, or none with kUp.
const KeySample kUp{};
const KeySample kCtrl{true, false, false};
const KeySample kShift{false, true, false};
const KeySample kLeft{false, false, true};

// The tests look up the faked files by these full paths, so they pin the folder and the file names
// the dialog saves to, besides the contents.
const std::string kSettingsPath = "/opt/brellix/wendix.dat";
const std::string kExtraSettingsPath = "/opt/brellix/brellix.ini";
const QString kTon = QString::fromUtf8("･");

// The dialog alone, with every outside facility faked. The pause is a clock of its
// own: it records the test's pauses and leaves the test's clock where the test set it.
struct Rig {
  // The dialog works on data itself, which is why the tests can read rig.data after OK. The
  // callbacks handed to it capture this, so a Rig has to stay where it was built and must not be
  // moved.
  ScriptedKeyStateSampler sampler;
  FakeClock clock;
  FakeClock pauses;
  RecordingEventPump pump;
  FakeFileSystem files;
  RecordingModalBoxes boxes;
  std::vector<std::int32_t> helpRequests;
  std::string samplingReason;  // why the key sources can't be read; empty when they can
  modMorse data;
  // Declared last and so destroyed first: the fakes, the data and the callbacks' target all
  // outlive the dialog that uses them.
  std::unique_ptr<frmOption> dialog;

  explicit Rig(const Settings& settings = kFirstRunSettings, const ExtraSettings& extras = {}) {
    data.settings = settings;
    data.extras = extras;
    Open();
  }
  // A fresh dialog on the same data and files, as the next Menu_Option makes.
  void Open() {
    dialog = std::make_unique<frmOption>(
        data, OptionDialogFacilities{{sampler, clock, pauses, pump}, files, boxes,
                                     [this](std::int32_t context) { helpRequests.push_back(context); },
                                     [this] { return samplingReason; }});
    dialog->show();
  }

  template <typename T>
  T* Find(const QString& name) const { return FindIn<T>(dialog.get(), name); }
  QString Text(const char* box) const { return Find<QLineEdit>(box)->text(); }
  void Click(const char* button) const { Find<QPushButton>(button)->click(); }
  void Choose(const QString& option) const { Find<QRadioButton>(option)->click(); }
  bool Enabled(const char* name) const { return Find<QWidget>(name)->isEnabled(); }
  // The three rows' selections, e.g. "optDontUse0 optOnOff1 optInput2".
  QString Selected() const {
    QStringList chosen;
    for (int i = 0; i < 3; ++i) {
      for (const char* array : {"optInput", "optOnOff", "optDontUse"}) {
        const QString name = QString::fromLatin1(array) + QString::number(i);
        if (Find<QRadioButton>(name)->isChecked()) chosen << name;
      }
    }
    return chosen.join(' ');
  }
  void Press(const char* spinner, Qt::Key key, int times = 1) const {
    for (int i = 0; i < times; ++i) QTest::keyClick(Find<QWidget>(spinner), key);
  }
  void RightClickTestBox() const {
    QTest::mouseClick(Find<QLineEdit>("txtTestSymbol"), Qt::RightButton);
  }
  void Script(const KeySample& sample, int passes) {
    for (int i = 0; i < passes; ++i) sampler.Script(sample);
  }
  // The settings and the files as they are, to tell later that nothing changed.
  struct Snapshot {
    Settings settings;
    ExtraSettings extras;
    std::map<std::string, Bytes> files;
  };
  Snapshot Now() const { return {data.settings, data.extras, files.files}; }
  // What differs from the snapshot; empty when nothing does.
  QString ChangedSince(const Snapshot& was) const {
    QStringList changed;
    if (!(data.settings == was.settings)) changed << QStringLiteral("the settings");
    if (!(data.extras == was.extras)) changed << QStringLiteral("the extra settings");
    for (const auto& [path, bytes] : files.files) {
      if (!was.files.contains(path) || was.files.at(path) != bytes) changed << QString::fromStdString(path);
    }
    for (const auto& [path, bytes] : was.files) {
      if (!files.files.contains(path)) changed << QString::fromStdString(path) + QStringLiteral(" (gone)");
    }
    return changed.join(QStringLiteral(", "));
  }
};

// The main window with the dialog plugged into its Menu_Option, as the program has it.
struct MainRig : MainWindowRig {
  // The one clock serves both as time source and as pause here, unlike in Rig, so a pause taken by
  // the loop lands on the clock the test reads and sets.
  MainRig() { PlugInOptionDialog(*window, data, {sampler, clock, clock, pump}, files, boxes); }
  // Chooses Menu_Option; `act` runs on the open dialog. Returns once the command has returned.
  void ChooseOptions(std::function<void(QWidget*)> act) {
    // Armed before the command is triggered, since Trigger blocks while the dialog is open. For
    // the same reason act has to close the dialog, or see to it that it closes; otherwise the
    // command never returns.
    WhenModalOpens(std::move(act));
    Trigger("Menu_Option");
  }
};

// The settings file's 18 bytes for a record.
Bytes FileOf(std::int32_t click, std::int32_t ctrl, std::int32_t shift, std::int16_t too, std::int16_t gap,
             std::int16_t wait) {
  // Three 32-bit roles and three 16-bit times make 12 + 6 = 18 bytes. The bytes come from the
  // program's own writer, so a comparison with FileOf checks which values were stored, not their
  // byte layout; closingStoresOnlyOnOk spells the layout out.
  return SettingsFileBytes(Settings{click, ctrl, shift, too, gap, wait}, {});
}

// The settings file of the tests below: a record and two bytes past it, which every save keeps.
Bytes SettingsFileWithTail(const Settings& s) { return SettingsFileBytes(s, Bytes(20, 0xEE)); }

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The settings of our own file as the main window loads them from these bytes.
ExtraSettings ExtrasLoadedFrom(const Bytes& file) {
  FakeFileSystem files;
  files.files[kExtraSettingsPath] = file;
  ExtraSettings loaded;
  LoadExtraSettings(loaded, files);
  return loaded;
}

// A settings file of our own that is damaged (a NUL byte in a line).
const Bytes kDamagedExtras = TextBytes(std::string_view("AdaptiveTiming=1\nLater=a\0b\n", 27));
const QString kNothingChanged = QStringLiteral("設定はどれも変わっていません。ﾌｧｲﾙも前のままです。");

// What the user does in the event turn of an interval-test pass.
enum class Act { None, RightClickBox, WaitUp, EndTest };

// One row of the interval timeline, which is one pass of the test loop. The row's clock reading is
// set before the pass, and its shown text and act belong to the event turn that ends the pass.
struct TimelineStep {
  // Names the row in the list of mismatches.
  const char* what;
  std::uint32_t now;   // the clock reading of the pass
  KeySample keys;      // the sources down in the pass
  const char* shown;   // txtTestSymbol once the pass has looked at the keys
  Act act;
};

}  // namespace


class FrmOptionTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogIsFixedWithCaptionAndCloseBoxOnly() {
    Rig rig;
    QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("ｵﾌﾟｼｮﾝ"));
    const Qt::WindowFlags flags = rig.dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    // 7890 x 4545 twips at 96 DPI, not resizable.
    QCOMPARE(rig.dialog->size(), QSize(526, 303));
    // Equal minimum and maximum sizes are what keep the window from being resized. The size
    // checked above is 7890 / 15 = 526 by 4545 / 15 = 303.
    QCOMPARE(rig.dialog->minimumSize(), rig.dialog->maximumSize());
  }

  void controlsStandAtTheirPlacesWithTheirCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    // At 96 DPI, 15 twips a pixel; places relative to the container.
    QTest::newRow("Frame1") << "Frame1" << "frmOption" << QRect(8, 8, 417, 97) << "入力";
    QTest::newRow("Frame2") << "Frame2" << "Frame1" << QRect(24, 16, 385, 25) << "";
    QTest::newRow("Frame3") << "Frame3" << "frmOption" << QRect(32, 56, 385, 25) << "";
    QTest::newRow("Frame4") << "Frame4" << "Frame1" << QRect(24, 64, 385, 25) << "";
    QTest::newRow("Label1") << "Label1" << "Frame2" << QRect(0, 8, 49, 17) << "ｸﾘｯｸ(&C)";
    QTest::newRow("Label2") << "Label2" << "Frame3" << QRect(0, 0, 49, 17) << "C&trl ｷｰ";
    QTest::newRow("Label3") << "Label3" << "Frame4" << QRect(0, 8, 49, 17) << "&Shift ｷｰ";
    QTest::newRow("optInput0") << "optInput0" << "Frame2" << QRect(72, 8, 49, 17) << "入力";
    QTest::newRow("optOnOff0") << "optOnOff0" << "Frame2" << QRect(136, 8, 49, 17) << "拡張";
    QTest::newRow("optDontUse0") << "optDontUse0" << "Frame2" << QRect(272, 8, 81, 17) << "使用しない";
    QTest::newRow("optInput1") << "optInput1" << "Frame3" << QRect(72, 0, 49, 17) << "入力";
    QTest::newRow("optOnOff1") << "optOnOff1" << "Frame3" << QRect(136, 0, 49, 17) << "拡張";
    QTest::newRow("optDontUse1") << "optDontUse1" << "Frame3" << QRect(272, 0, 81, 17) << "使用しない";
    QTest::newRow("optInput2") << "optInput2" << "Frame4" << QRect(72, 8, 49, 17) << "入力";
    QTest::newRow("optOnOff2") << "optOnOff2" << "Frame4" << QRect(136, 8, 49, 17) << "拡張";
    QTest::newRow("optDontUse2") << "optDontUse2" << "Frame4" << QRect(272, 8, 81, 17) << "使用しない";
    QTest::newRow("Frame5") << "Frame5" << "frmOption" << QRect(8, 112, 417, 137) << "間隔";
    QTest::newRow("Label4") << "Label4" << "Frame5" << QRect(40, 24, 89, 17) << "\"ﾂｰ\" の長さ(&L)";
    QTest::newRow("txtToo") << "txtToo" << "Frame5" << QRect(288, 24, 41, 18) << "100";
    QTest::newRow("udToo") << "udToo" << "Frame5" << QRect(328, 24, 16, 18) << "";
    QTest::newRow("Label6") << "Label6" << "Frame5" << QRect(352, 24, 33, 17) << "ﾐﾘ秒";
    QTest::newRow("Label5") << "Label5" << "Frame5" << QRect(40, 48, 137, 17) << "文字と文字の間の長さ(&I)";
    QTest::newRow("txtChar") << "txtChar" << "Frame5" << QRect(288, 48, 41, 18) << "200";
    QTest::newRow("udChar") << "udChar" << "Frame5" << QRect(328, 48, 16, 18) << "";
    QTest::newRow("Label7") << "Label7" << "Frame5" << QRect(352, 48, 33, 17) << "ﾐﾘ秒";
    QTest::newRow("Frame6") << "Frame6" << "Frame5" << QRect(16, 72, 393, 57) << "ﾃｽﾄ";
    QTest::newRow("cmdTestStart") << "cmdTestStart" << "Frame6" << QRect(16, 16, 73, 33) << "ﾃｽﾄ開始";
    QTest::newRow("cmdTestEnd") << "cmdTestEnd" << "Frame6" << QRect(88, 16, 73, 33) << "ﾃｽﾄ終了";
    QTest::newRow("txtTestSymbol") << "txtTestSymbol" << "Frame6" << QRect(168, 16, 209, 18) << "";
    QTest::newRow("txtTest") << "txtTest" << "Frame6" << QRect(168, 32, 209, 18) << "ここで間隔をﾃｽﾄできます。";
    QTest::newRow("Frame7") << "Frame7" << "frmOption" << QRect(8, 256, 417, 41) << "その他";
    QTest::newRow("Label8") << "Label8" << "Frame7" << QRect(24, 16, 49, 17) << "ｳｪｲﾄ(&W)";
    QTest::newRow("txtWait") << "txtWait" << "Frame7" << QRect(288, 16, 41, 18) << "10";
    QTest::newRow("udWait") << "udWait" << "Frame7" << QRect(328, 16, 16, 18) << "";
    QTest::newRow("Label9") << "Label9" << "Frame7" << QRect(352, 16, 33, 17) << "ﾐﾘ秒";
    QTest::newRow("cmdOK") << "cmdOK" << "frmOption" << QRect(432, 40, 89, 25) << "&OK";
    QTest::newRow("cmdCancel") << "cmdCancel" << "frmOption" << QRect(432, 72, 89, 25) << "ｷｬﾝｾﾙ(&N)";
    QTest::newRow("cmdDefault") << "cmdDefault" << "frmOption" << QRect(432, 112, 89, 25) << "既定値に戻す";
    QTest::newRow("cmdHelp") << "cmdHelp" << "frmOption" << QRect(432, 144, 89, 25) << "ﾍﾙﾌﾟ(&H)";
    QTest::newRow("cmdSound") << "cmdSound" << "frmOption" << QRect(432, 184, 89, 25) << "音と表示(&F)";
    QTest::newRow("cmdKeying") << "cmdKeying" << "frmOption" << QRect(432, 216, 89, 25) << "入力方式(&K)";
  }
  void controlsStandAtTheirPlacesWithTheirCaptions() {
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    Rig rig;
    auto* control = rig.Find<QWidget>(name);
    QVERIFY(control->isVisible());
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(), place);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
    if (auto* box = qobject_cast<QLineEdit*>(control)) shown = box->text();
    if (name.startsWith(QStringLiteral("Frame"))) {
      auto* title = rig.dialog->findChild<QLabel*>(name + QStringLiteral("Caption"));
      shown = title != nullptr ? title->text() : QString();
    }
    QCOMPARE(shown, caption);
  }

  void rowCtrlLiesOverFrame1AndEachRowIsAGroupOfItsOwn() {
    Rig rig;
    const QObjectList children = rig.dialog->children();
    // Qt paints a later child over an earlier sibling. Were Frame3 to come before Frame1, Frame1
    // would cover the Ctrl row and take its mouse clicks.
    QVERIFY(children.indexOf(rig.Find<QWidget>("Frame3")) > children.indexOf(rig.Find<QWidget>("Frame1")));
    // Picks the same column in all three rows. If two rows shared a group, the later choice would
    // clear the earlier one and Selected would come back a name short.
    rig.Choose("optInput0");
    rig.Choose("optInput1");
    rig.Choose("optInput2");
    QCOMPARE(rig.Selected(), QStringLiteral("optInput0 optInput1 optInput2"));
    rig.Choose("optDontUse1");
    QCOMPARE(rig.Selected(), QStringLiteral("optInput0 optDontUse1 optInput2"));
  }

  // A row's access key gives the focus to the row's selected button at once, and an
  // arrow key pressed 10 ms later changes the row for good: nothing clicks the old
  // button afterwards.
  void accessKeyFocusesTheRowsSelectionAndAnArrowRightAfterChangesIt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("arrow");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("selected");
    // The first-run roles: Click none, Ctrl extended, Shift input.
    QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::Key_Left) << "optDontUse0"
                           << "optOnOff0 optOnOff1 optInput2";
    // The buttons stand in the order input, extended, none from left to right. The Ctrl row starts
    // on the middle one, so Right takes it to none; the Click row starts on the last and therefore
    // uses Left.
    QTest::newRow("Alt+T") << int(Qt::Key_T) << int(Qt::Key_Right) << "optOnOff1"
                           << "optDontUse0 optDontUse1 optInput2";
    QTest::newRow("Alt+S") << int(Qt::Key_S) << int(Qt::Key_Right) << "optInput2"
                           << "optDontUse0 optOnOff1 optOnOff2";
  }
  void accessKeyFocusesTheRowsSelectionAndAnArrowRightAfterChangesIt() {
    QFETCH(int, key);
    QFETCH(int, arrow);
    QFETCH(QString, focused);
    QFETCH(QString, selected);
    constexpr int kArrowAfterMs = 10;
    constexpr int kLongAfterMs = 300;  // well past any delayed click of the access key
    Rig rig;
    // Access keys and the application's focus widget depend on an active window, so the test waits
    // for the activation before it sends a key.
    QApplication::setActiveWindow(rig.dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
    // Puts the focus outside the three rows first. Whatever has it after the access key can then
    // only have got it from that key.
    rig.Find<QWidget>("cmdHelp")->setFocus();
    QTest::keyClick(rig.dialog.get(), static_cast<Qt::Key>(key), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>(focused));
    QTest::qWait(kArrowAfterMs);
    // Goes to whichever widget has the focus, as a real key press would, so the arrow acts on the
    // button the access key picked.
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(arrow));
    QTest::qWait(kLongAfterMs);
    QCOMPARE(rig.Selected(), selected);
    // The focus started on cmdHelp, so a key press that leaked to it as a click would show up here
    // as a help request.
    QVERIFY(rig.helpRequests.empty());
  }

  void storedRolesSelectTheirButtonsAndOkStoresZeroOneOrTwo_data() {
    QTest::addColumn<std::int32_t>("stored");
    QTest::addColumn<QString>("array");
    QTest::addColumn<std::int32_t>("kept");
    QTest::newRow("0 none") << 0 << "optDontUse" << 0;
    QTest::newRow("1 input") << 1 << "optInput" << 1;
    QTest::newRow("2 extended") << 2 << "optOnOff" << 2;
    // A role outside 0 to 2 is shown as none, and OK then writes 0 in its place. Opening the
    // dialog and pressing OK therefore normalizes a stored 3 or -1.
    QTest::newRow("3 acts as none") << 3 << "optDontUse" << 0;
    QTest::newRow("-1 acts as none") << -1 << "optDontUse" << 0;
  }
  void storedRolesSelectTheirButtonsAndOkStoresZeroOneOrTwo() {
    QFETCH(std::int32_t, stored);
    QFETCH(QString, array);
    QFETCH(std::int32_t, kept);
    // Each source gets a fresh rig, because OK closes the dialog. The times 150, 250 and 20 are
    // not touched and have to come through the save unchanged.
    for (int source = 0; source < 3; ++source) {
      // The other two sources keep Input, so a row that shows another source's role fails.
      std::array<std::int32_t, 3> roles{1, 1, 1};
      roles[source] = stored;
      Rig rig(Settings{roles[0], roles[1], roles[2], 150, 250, 20});
      QVERIFY(rig.Find<QRadioButton>(array + QString::number(source))->isChecked());
      rig.Click("cmdOK");
      std::array<std::int32_t, 3> expected{1, 1, 1};
      expected[source] = kept;
      QVERIFY(rig.data.settings == (Settings{expected[0], expected[1], expected[2], 150, 250, 20}));
      QCOMPARE(rig.files.files[kSettingsPath], FileOf(expected[0], expected[1], expected[2], 150, 250, 20));
      QVERIFY(!rig.dialog->isVisible());
    }
  }

  void boxesShowTheTimesInDecimal() {
    // The wait of -5 lies below the spinner's range of 0 to 100. Loading shows it as stored; it is
    // brought into the range when the spinner is stepped.
    Rig rig(Settings{0, 2, 1, 1000, 10, -5});
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("1000"));
    QCOMPARE(rig.Text("txtChar"), QStringLiteral("10"));
    QCOMPARE(rig.Text("txtWait"), QStringLiteral("-5"));
    for (const char* box : {"txtToo", "txtChar", "txtWait"}) {
      QVERIFY(rig.Find<QLineEdit>(box)->isReadOnly());
      QTest::keyClicks(rig.Find<QLineEdit>(box), QStringLiteral("7"));
    }
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("1000"));  // typing does nothing
    QCOMPARE(rig.Text("txtWait"), QStringLiteral("-5"));
  }

  // Every way out of the dialog, with and without the defaults pressed first;
  // a test running at the time is ended by it.
  void closingStoresOnlyOnOk_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("defaultsFirst");
    QTest::addColumn<bool>("saves");
    QTest::newRow("cmdCancel") << "cmdCancel" << false << false;
    QTest::newRow("defaults, cmdCancel") << "cmdCancel" << true << false;
    QTest::newRow("defaults, Esc") << "Esc" << true << false;
    QTest::newRow("defaults, close box") << "close box" << true << false;
    QTest::newRow("defaults, cmdOK") << "cmdOK" << true << true;
    QTest::newRow("defaults, Enter") << "Enter" << true << true;
  }
  void closingStoresOnlyOnOk() {
    QFETCH(QString, how);
    QFETCH(bool, defaultsFirst);
    QFETCH(bool, saves);
    // Every field differs from what cmdDefault sets, which is 0, 2, 1, 100, 300 and 10. A field
    // that the defaults or the save left out would therefore keep its old value and fail the
    // comparison.
    const Settings stored{1, 1, 2, 150, 250, 20};
    Rig rig(stored);
    // An old file of 20 bytes: the two beyond the record stay.
    Bytes old = FileOf(1, 1, 2, 150, 250, 20);
    old.push_back(0xAB);
    old.push_back(0xCD);
    rig.files.files[kSettingsPath] = old;

    if (defaultsFirst) rig.Click("cmdDefault");
    QVERIFY(rig.data.settings == stored);  // the defaults change only the controls
    // Nothing is down in the first pass and Shift is down in the second, so the dialog is closed
    // in the middle of a press, before any sign is finished.
    rig.Script(kUp, 1);
    rig.Script(kShift, 1);
    // Runs in the event turn of a pass, inside the click on cmdTestStart. The close thus reaches
    // the dialog while its own test loop is still on the stack, as it does when the user closes it
    // during a test.
    rig.pump.onPump = [&](int turn) {
      if (turn > 2) rig.Click("cmdTestEnd");  // the close did not end the test: end it, and fail below
      if (turn != 2) return;
      if (how == "cmdCancel" || how == "cmdOK") rig.Click(qPrintable(how));
      if (how == "Esc") QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
      if (how == "Enter") QTest::keyClick(rig.dialog.get(), Qt::Key_Return);
      if (how == "close box") rig.dialog->close();
    };
    rig.Click("cmdTestStart");  // returns when the test has ended

    // Two turns and no more: the loop noticed the close before it could start a third pass.
    QCOMPARE(rig.pump.pumpCount(), 2);
    QVERIFY(!rig.dialog->TestRunning());
    // Ending the test leaves the box empty, whatever the press in the second pass had put there.
    QCOMPARE(rig.Text("txtTestSymbol"), QString());
    QVERIFY(!rig.dialog->isVisible());
    if (saves) {
      QVERIFY(rig.data.settings == (Settings{0, 2, 1, 100, 300, 10}));
      // Written out byte by byte instead of through FileOf, so the layout is checked independently
      // of the program's writer. Numbers are stored low byte first: the gap of 300 is 0x012C and
      // appears as 2C 01. The last two bytes are the old file's tail.
      QCOMPARE(rig.files.files[kSettingsPath],
               (Bytes{0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x2C,
                      0x01, 0x0A, 0x00, 0xAB, 0xCD}));
    } else {
      QVERIFY(rig.data.settings == stored);
      // Not even a rewrite with the same contents is allowed, which comparing the file alone would
      // miss.
      QCOMPARE(rig.files.replaceCalls, 0);
      QCOMPARE(rig.files.files[kSettingsPath], old);
    }
  }

  void defaultsSelectTheirRowsAndWriteTheBoxes() {
    // All six values differ from the defaults, so a control that cmdDefault failed to set would
    // still show its old state.
    Rig rig(Settings{1, 0, 2, 500, 40, 0});
    rig.Click("cmdDefault");
    QCOMPARE(rig.Selected(), QStringLiteral("optDontUse0 optOnOff1 optInput2"));
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("100"));
    QCOMPARE(rig.Text("txtChar"), QStringLiteral("300"));
    QCOMPARE(rig.Text("txtWait"), QStringLiteral("10"));
  }

  void spinnersStepTheNumberShownWithinTheirRange_data() {
    QTest::addColumn<QString>("spinner");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("after");
    QTest::newRow("too up by 10") << "udToo" << "txtToo" << "100" << int(Qt::Key_Up) << 1 << "110";
    QTest::newRow("too down by 10") << "udToo" << "txtToo" << "100" << int(Qt::Key_Down) << 2 << "80";
    // Three presses from 990 would reach 1020; the first gives 1000 and the other two change
    // nothing.
    QTest::newRow("too stops at 1000") << "udToo" << "txtToo" << "990" << int(Qt::Key_Up) << 3 << "1000";
    QTest::newRow("too stops at 10") << "udToo" << "txtToo" << "30" << int(Qt::Key_Down) << 5 << "10";
    // Steps are added to the number shown and not snapped to multiples of ten, so 105 becomes 115
    // and not 110.
    QTest::newRow("too from a number off the steps") << "udToo" << "txtToo" << "105" << int(Qt::Key_Up) << 1 << "115";
    QTest::newRow("gap up by 10") << "udChar" << "txtChar" << "300" << int(Qt::Key_Up) << 1 << "310";
    QTest::newRow("gap stops at 1000") << "udChar" << "txtChar" << "1000" << int(Qt::Key_Up) << 1 << "1000";
    QTest::newRow("gap stops at 10") << "udChar" << "txtChar" << "10" << int(Qt::Key_Down) << 1 << "10";
    QTest::newRow("wait up by 1") << "udWait" << "txtWait" << "10" << int(Qt::Key_Up) << 1 << "11";
    QTest::newRow("wait stops at 100") << "udWait" << "txtWait" << "98" << int(Qt::Key_Up) << 4 << "100";
    QTest::newRow("wait stops at 0") << "udWait" << "txtWait" << "2" << int(Qt::Key_Down) << 4 << "0";
    // One step from -5 gives -4, still below the range, so 0 is shown. Bringing the value into the
    // range first and stepping afterwards would give 1.
    QTest::newRow("wait below the range comes up") << "udWait" << "txtWait" << "-5" << int(Qt::Key_Up) << 1 << "0";
  }
  void spinnersStepTheNumberShownWithinTheirRange() {
    QFETCH(QString, spinner);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, after);
    Rig rig;
    // Written into the box as loading and the defaults write it; the spinner follows.
    rig.Find<QLineEdit>(box)->setText(shown);
    // The keys go to the spinner and the result is read from the box, so this checks the link in
    // both directions: the spinner starts from the text written above and writes its new value
    // back.
    rig.Press(qPrintable(spinner), static_cast<Qt::Key>(key), presses);
    QCOMPARE(rig.Find<QLineEdit>(box)->text(), after);
  }

  void spinnerArrowsStepWithTheMouseAndStopAtTheEnds() {
    Rig rig;
    auto* spinner = rig.Find<QAbstractSpinBox>("udToo");
    // Where the arrows lie depends on the platform's style, so the test asks the style for their
    // rectangles, in the spinner's coordinates, rather than clicking at fixed points.
    QStyleOptionSpinBox option;
    option.initFrom(spinner);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.frame = spinner->hasFrame();
    const QRect up = spinner->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spinner);
    const QRect down = spinner->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spinner);
    QTest::mouseClick(spinner, Qt::LeftButton, {}, up.center());
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("110"));
    // Two clicks take 110 back to 100 and then to 90.
    QTest::mouseClick(spinner, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(spinner, Qt::LeftButton, {}, down.center());
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("90"));
    // At an end the arrow toward it is greyed and does nothing.
    rig.Find<QLineEdit>("txtToo")->setText(QStringLiteral("1000"));
    QTest::mouseClick(spinner, Qt::LeftButton, {}, up.center());
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("1000"));
    // Stepping the other way still works from the end, so the limit has not left the spinner stuck
    // or disabled.
    QTest::keyClick(spinner, Qt::Key_Down);
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("990"));
  }

  void testEnablingFollowsTheTestState() {
    // The names and the two lists of flags below run in parallel, 17 entries each; a control added
    // to one needs its entry at the same place in the others. The first six are locked during a
    // test and cmdTestEnd is the one that is freed by it.
    const QStringList names{"txtToo", "udToo", "txtChar", "udChar", "cmdTestStart", "cmdDefault", "cmdTestEnd",
                            "optInput0", "optOnOff1", "optDontUse2", "txtWait", "udWait", "cmdOK", "cmdCancel",
                            "cmdHelp", "txtTestSymbol", "txtTest"};
    auto enabling = [&](const Rig& rig) {
      QList<bool> on;
      for (const QString& name : names) on << rig.Find<QWidget>(name)->isEnabled();
      return on;
    };
    const QList<bool> idle{true, true, true, true, true, true, false, true, true, true,
                           true, true, true, true, true, true, true};
    const QList<bool> running{false, false, false, false, false, false, true, true, true, true,
                              true, true, true, true, true, true, true};
    Rig rig;
    QCOMPARE(enabling(rig), idle);
    QList<bool> whileRunning;
    // The event turn is the moment at which the running state can be seen, since the click on
    // cmdTestStart returns after the state is back to idle. If no pass ran, whileRunning would
    // stay empty and the comparison would fail.
    rig.pump.onPump = [&](int turn) {
      if (turn != 1) return;
      whileRunning = enabling(rig);
      rig.Click("cmdTestEnd");
    };
    rig.Click("cmdTestStart");
    QCOMPARE(whileRunning, running);
    QCOMPARE(enabling(rig), idle);
  }

  // Key sources that need a permission first (input devices on Wayland): the test
  // says so and does not start; once they can be read, it runs.
  void testStartWithUnreadableKeySourcesWarnsAndRunsNothing() {
    Rig rig;
    // The dialog asks for the reason through its callback when the test is started, so a reason
    // set or cleared after the dialog was built still counts.
    rig.samplingReason = "入力ﾃﾞﾊﾞｲｽを読めません。";
    int turns = 0;
    // Ends the test in its first pass. That lets the later start return, and makes turns a count
    // of the passes that ran.
    rig.pump.onPump = [&](int) {
      ++turns;
      rig.Click("cmdTestEnd");
    };
    rig.Click("cmdTestStart");
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QVERIFY(rig.boxes.messages()[0].icon == MessageIcon::Warning);
    QCOMPARE(QString::fromStdString(rig.boxes.messages()[0].title), QStringLiteral("ｵﾌﾟｼｮﾝ"));
    QCOMPARE(QString::fromStdString(rig.boxes.messages()[0].text), QStringLiteral("入力ﾃﾞﾊﾞｲｽを読めません。"));
    QCOMPARE(turns, 0);
    QVERIFY(rig.Find<QWidget>("cmdTestStart")->isEnabled());
    QVERIFY(!rig.Find<QWidget>("cmdTestEnd")->isEnabled());

    rig.samplingReason.clear();
    rig.Click("cmdTestStart");
    QCOMPARE(turns, 1);
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    // The refused start must not stop a sampling it never began.
    QCOMPARE(rig.sampler.samplingStops(), 1);  // only the test that ran stopped sampling
  }

  // The test box shows a blank at least twice as wide as the room between two
  // signs of a code, so "･- -･･･" shows its blank: in the sign font a bare blank
  // is no wider than that room, and the two toos read as "--".
  void testBoxShowsABlankWiderThanTheRoomBetweenSigns() {
    // In the program's own font, as the user sees it; the others' font afterwards.
    const QFont before = QApplication::font();
    UseProgramFont();
    Rig rig;
    auto* box = rig.Find<QLineEdit>("txtTestSymbol");
    // The widest run of background columns between the first and the last sign drawn.
    const auto widestGap = [box](const QString& text) {
      box->setText(text);
      const QImage image = box->grab().toImage();
      const QRgb background = image.pixel(3, image.height() / 2);
      std::vector<bool> inked(static_cast<std::size_t>(image.width()), false);
      for (int x = 3; x < image.width() - 3; ++x) {
        for (int y = 3; y < image.height() - 3; ++y) {
          if (qGray(image.pixel(x, y)) < qGray(background) - 60) inked[static_cast<std::size_t>(x)] = true;
        }
      }
      int widest = 0, run = 0;
      bool seen = false;
      for (bool ink : inked) {
        if (ink) {
          if (seen) widest = std::max(widest, run);
          seen = true;
          run = 0;
        } else {
          ++run;
        }
      }
      return widest;
    };
    int between = 0;
    for (const char* pair : {"--", "-･", "･-", "･･"}) between = std::max(between, widestGap(QString::fromUtf8(pair)));
    for (const char* blanked : {"- -", "･ ･", "･ -", "- ･"}) {
      const int blank = widestGap(QString::fromUtf8(blanked));
      QVERIFY2(blank >= 2 * between,
               qPrintable(QStringLiteral("\"%1\": %2 px; between two signs up to %3 px").arg(blanked).arg(blank).arg(between)));
    }
    box->clear();
    QApplication::setFont(before);
  }

  // One timeline of the interval test, pass by pass: the clock reading and the keys
  // down in the pass, the test box after the pass's signs, and what the user does in
  // its event turn. txtToo shows 100 and txtChar 200; every role is "使用しない".
  void intervalTestTimeline() {
    constexpr std::uint32_t T = 50000;
    const std::vector<TimelineStep> steps{
        {"first pass, nothing down", T, kUp, "", Act::None},
        {"Shift down at T+10: the first press brings a blank", T + 10, kShift, " ", Act::None},
        {"still down", T + 40, kShift, " ", Act::None},
        {"up at T+70: 60 ms is a ton", T + 70, kUp, " ･", Act::None},
        {"Ctrl down at T+171: 101 ms after, no blank", T + 171, kCtrl, " ･", Act::None},
        {"up at T+371: 200 ms is a too", T + 371, kUp, " ･-", Act::None},
        {"left button down at T+600: 229 ms after, a blank", T + 600, kLeft, " ･- ", Act::None},
        {"up after exactly 100 ms: a ton; Wait stepped", T + 700, kUp, " ･- ･", Act::WaitUp},
        {"down after exactly 200 ms: no blank", T + 900, kShift, " ･- ･", Act::None},
        {"up after 101 ms: a too", T + 1001, kUp, " ･- ･-", Act::None},
        {"down after 201 ms: a blank; box right-clicked", T + 1202, kCtrl, " ･- ･- ", Act::RightClickBox},
        {"the test goes on in the cleared box", T + 1250, kUp, "･", Act::None},
        {"idle long after: nothing until the next press", T + 5000, kUp, "･", Act::EndTest},
        {"started again: the box is empty", T + 6000, kUp, "", Act::None},
        {"the new start's first press brings a blank", T + 6010, kLeft, " ", Act::None},
        {"up", T + 6050, kUp, " ･", Act::EndTest},
        {"started near the wrap of the clock", 0xFFFFFFF0u, kUp, "", Act::None},
        {"Shift down 6 ms before the wrap", 0xFFFFFFFAu, kShift, " ", Act::None},
        {"up at 50 after the wrap: 56 ms, a ton", 50, kUp, " ･", Act::None},
        {"Ctrl down 201 ms later: a blank", 251, kCtrl, " ･ ", Act::None},
        {"up 150 ms later: a too", 401, kUp, " ･ -", Act::EndTest},
        // A code that begins with a too gets its blank as any other: "･-", 300 ms, "-･･･".
        {"started again for a, then b", T + 8000, kUp, "", Act::None},
        {"a: its ton", T + 8010, kShift, " ", Act::None},
        {"a: the ton ends", T + 8060, kUp, " ･", Act::None},
        {"a: its too", T + 8110, kShift, " ･", Act::None},
        {"a: the too ends", T + 8260, kUp, " ･-", Act::None},
        {"b begins with a too 300 ms later: a blank", T + 8560, kShift, " ･- ", Act::None},
        {"b: the too ends", T + 8710, kUp, " ･- -", Act::None},
        {"b: a ton", T + 8760, kCtrl, " ･- -", Act::None},
        {"b: the ton ends", T + 8800, kUp, " ･- -･", Act::EndTest},
    };
    Rig rig(Settings{0, 0, 0, 100, 200, 10});
    QCOMPARE(rig.Selected(), QStringLiteral("optDontUse0 optDontUse1 optDontUse2"));
    for (const TimelineStep& step : steps) rig.sampler.Script(step.keys);
    std::size_t next = 0;  // the step whose pass is running
    QStringList wrong;
    rig.pump.onPump = [&](int) {
      if (next >= steps.size()) {  // a run that should have ended
        rig.Click("cmdTestEnd");
        return;
      }
      const TimelineStep& step = steps[next++];
      const QString shown = rig.Text("txtTestSymbol");
      if (shown != QString::fromUtf8(step.shown)) {
        wrong << QStringLiteral("%1: \"%2\"").arg(QString::fromUtf8(step.what), shown);
      }
      if (step.act == Act::WaitUp) rig.Press("udWait", Qt::Key_Up);
      if (step.act == Act::RightClickBox) rig.RightClickTestBox();
      if (step.act == Act::EndTest) rig.Click("cmdTestEnd");
      if (step.act != Act::EndTest && next < steps.size()) rig.clock.Set(steps[next].now);
    };
    while (next < steps.size()) {
      rig.clock.Set(steps[next].now);
      rig.Click("cmdTestStart");  // returns at the step that ends the test
    }
    QCOMPARE(wrong, QStringList());
    QCOMPARE(rig.Text("txtWait"), QStringLiteral("11"));
    // Every pass paused the fixed 10 ms, before and after Wait changed.
    QCOMPARE(rig.pauses.sleeps(), std::vector<std::uint32_t>(steps.size(), 10));
    QVERIFY(rig.data.settings == (Settings{0, 0, 0, 100, 200, 10}));
  }

  // brellix.ini is the sound and keying dialogs' to keep: OK keeps wendix.dat
  // alone and leaves brellix.ini as it is, or makes none.
  void okLeavesBrellixIniAsItIs() {
    Rig none;
    none.Choose("optInput1");
    none.Click("cmdOK");
    QCOMPARE(none.files.files.count(kExtraSettingsPath), std::size_t{0});
    QCOMPARE(none.files.files[kSettingsPath], FileOf(0, 1, 1, 100, 200, 10));

    const Bytes extras = TextBytes("AdaptiveTiming=1\nKeyingMode=iambic-b\n");
    Rig rig(kFirstRunSettings, ExtrasLoadedFrom(extras));
    rig.files.files[kExtraSettingsPath] = extras;
    rig.Click("cmdDefault");
    rig.Click("cmdOK");
    QCOMPARE(rig.files.files[kExtraSettingsPath], extras);
    QCOMPARE(rig.files.replaceCalls, 1);
    QVERIFY(rig.data.extras.AdaptiveTiming);
    QCOMPARE(rig.data.extras.Style, KeyingStyle::IambicB);
  }

  // A damaged settings file of our own that the user did not ask to change is left
  // byte for byte and keeps nothing else from being saved, at this OK and the next.
  void damagedExtraSettingsFileNotAskedToChangeIsLeftAndOkSaves() {
    const Settings stored{0, 2, 1, 100, 200, 10};
    const ExtraSettings loaded = ExtrasLoadedFrom(kDamagedExtras);
    QVERIFY(loaded.fileUnread);
    Rig rig(stored, loaded);
    rig.files.files[kSettingsPath] = SettingsFileWithTail(stored);
    rig.files.files[kExtraSettingsPath] = kDamagedExtras;
    for (const char* role : {"optInput1", "optDontUse1"}) {
      rig.Choose(role);
      rig.Click("cmdOK");
      QCOMPARE(rig.boxes.messages().size(), std::size_t{0});
      QVERIFY(!rig.dialog->isVisible());
      const Settings chosen{0, role == std::string("optInput1") ? 1 : 0, 1, 100, 200, 10};
      QVERIFY(rig.data.settings == chosen);
      QCOMPARE(rig.files.files[kSettingsPath], SettingsFileWithTail(chosen));
      QCOMPARE(rig.files.files[kExtraSettingsPath], kDamagedExtras);
      QVERIFY(rig.data.extras == loaded);
      rig.Open();
    }
  }

  // With adaptive timing on, the test follows the user: an 8 WPM user, whose
  // tons the shown 100 ms take for toos at first, and the boxes show the values
  // in force, which OK keeps. The keying dialog, whose mode the test keys by,
  // waits for the test's end.
  void adaptiveIntervalTestFollowsTheUserAndTheBoxesShowIt() {
    Rig rig(Settings{0, 2, 1, 100, 200, 10}, ExtraSettings{.AdaptiveTiming = true});
    // "paris" three times: a ton 150 ms, a too 450, 150 between signs, 450 between codes.
    std::vector<std::pair<KeySample, int>> passes;
    for (int round = 0; round < 3; ++round) {
      for (const char* code : {".--.", ".-", ".-.", "..", "..."}) {
        for (const char* sign = code; *sign; ++sign) {
          passes.push_back({kShift, *sign == '.' ? 15 : 45});
          passes.push_back({kUp, sign[1] ? 15 : 45});
        }
      }
    }
    int total = 0;
    for (const auto& [keys, count] : passes) {
      rig.Script(keys, count);
      total += count;
    }
    rig.clock.Set(100000);
    QString shown;
    rig.pump.onPump = [&](int turn) {
      rig.clock.Set(rig.clock.Now() + 10);
      if (turn != total) return;
      shown = rig.Text("txtTestSymbol");
      QVERIFY(!rig.Enabled("cmdKeying"));
      rig.Click("cmdOK");
    };
    rig.Click("cmdTestStart");
    const QString paris = QStringLiteral("･--･ ･- ･-･ ･･ ･･･");
    QVERIFY2(shown.endsWith(QStringLiteral(" ") + paris + QStringLiteral(" ") + paris), qPrintable(shown));
    const int too = rig.Text("txtToo").toInt();
    const int gap = rig.Text("txtChar").toInt();
    QVERIFY2(too > 160 && too < 440 && gap > 160 && gap < 440, qPrintable(rig.Text("txtToo") + " " + rig.Text("txtChar")));
    QVERIFY(rig.data.settings == (Settings{0, 2, 1, static_cast<std::int16_t>(too), static_cast<std::int16_t>(gap), 10}));
    QCOMPARE(rig.files.files[kSettingsPath], FileOf(0, 2, 1, static_cast<std::int16_t>(too), static_cast<std::int16_t>(gap), 10));
  }

  // The interval test keys by the mode the keying dialog keeps: with two
  // switches a long press of the ton switch is a ton and a short one of the too
  // switch a too; by length the same presses read the other way round.
  void intervalTestKeysByTheModeTheKeyingDialogKept_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two switches") << "optTwoSwitches" << QStringLiteral(" ") + kTon + QStringLiteral("-");
    QTest::newRow("by length") << "optLength" << QStringLiteral(" -") + kTon;
  }
  void intervalTestKeysByTheModeTheKeyingDialogKept() {
    QFETCH(QString, mode);
    QFETCH(QString, shown);
    Rig rig(Settings{0, 2, 1, 100, 200, 10}, ExtraSettings{.Style = KeyingStyle::IambicA});
    bool kept = false;
    WhenModalOpens([&](QWidget* keying) {
      FindIn<QRadioButton>(keying, mode)->click();
      FindIn<QPushButton>(keying, "cmdOK")->click();
      kept = !keying->isVisible();
    });
    rig.Click("cmdKeying");
    QVERIFY(kept);
    KeySample leftCtrl;
    leftCtrl.ctrl = leftCtrl.leftCtrl = true;
    KeySample rightCtrl;
    rightCtrl.ctrl = rightCtrl.rightCtrl = true;
    // The left Ctrl held 400 ms, 100 ms up, the right Ctrl held 20 ms.
    const std::vector<std::pair<KeySample, std::uint32_t>> passes = {
        {leftCtrl, 10000}, {kUp, 10400}, {rightCtrl, 10500}, {kUp, 10520}};
    for (const auto& [keys, at] : passes) rig.sampler.Script(keys);
    QString seen;
    rig.pump.onPump = [&](int turn) {
      if (turn < static_cast<int>(passes.size())) {
        rig.clock.Set(passes[static_cast<std::size_t>(turn)].second);
        return;
      }
      seen = rig.Text("txtTestSymbol");
      rig.Click("cmdTestEnd");
    };
    rig.clock.Set(passes[0].second);
    rig.Click("cmdTestStart");
    QCOMPARE(seen, shown);
  }

  void limitsAreTheNumbersShownNotTheSettings() {
    Rig rig(Settings{0, 2, 1, 100, 200, 10});
    rig.Press("udToo", Qt::Key_Down, 5);   // 50 shown, 100 stored
    rig.Press("udChar", Qt::Key_Up, 10);   // 300 shown, 200 stored
    rig.clock.Set(10000);
    rig.Script(kShift, 1);  // 10000: a blank
    rig.Script(kUp, 1);     // 10060: 60 ms, above the 50 shown: a too
    rig.Script(kShift, 1);  // 10310: 250 ms after, within the 300 shown: no blank
    rig.Script(kUp, 1);     // 10350: 40 ms, a ton
    // The first pass reads 10000, set above; turn n then sets the reading for pass n + 1, so the
    // fourth turn finds all four passes done.
    const std::vector<std::uint32_t> readings{10060, 10310, 10350};
    QString shown;
    rig.pump.onPump = [&](int turn) {
      if (turn <= 3) {
        rig.clock.Set(readings[turn - 1]);
        return;
      }
      shown = rig.Text("txtTestSymbol");
      rig.Click("cmdTestEnd");
    };
    rig.Click("cmdTestStart");
    // With the stored 100 and 200 the same keys would give a ton for the 60 ms press and a blank
    // after the 250 ms pause.
    QCOMPARE(shown, QStringLiteral(" -") + kTon);
  }

  void helpOpensTopicFourThroughTheMainWindowAndTheDialogStays() {
    MainRig rig;
    bool stillOpen = false;
    // The dialog's state is read between the two clicks, as it may no longer exist once the
    // command has returned. cmdCancel then lets the command return.
    rig.ChooseOptions([&](QWidget* dialog) {
      FindIn<QPushButton>(dialog, "cmdHelp")->click();
      stillOpen = dialog->isVisible();
      FindIn<QPushButton>(dialog, "cmdCancel")->click();
    });
    QVERIFY(stillOpen);
    QCOMPARE(rig.help.requests().size(), std::size_t{1});
    QVERIFY(rig.help.requests()[0] == (RecordingHelpViewer::Request{"/opt/brellix/wendix.hlp", 1, 4}));
  }

  // A failed save of the settings file changes nothing, in the files or in the
  // program: the box names the file, the reason and that nothing changed, and the
  // dialog stays as the user set it. Then Cancel changes nothing, or, the cause
  // gone, OK keeps the settings file, and our own file stays as it was.
  void failedSaveWarnsAndKeepsTheDialogAsSet_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("reason");
    const QString folderNotWritable = QStringLiteral("ﾌｫﾙﾀﾞに書き込めません。\n");
    QTest::newRow("wendix.dat: folder not writable")
        << "wendix.dat" << false << false
        << QStringLiteral("設定を保存できませんでした（wendix.dat）。\n") + folderNotWritable + kNothingChanged;
    QTest::newRow("wendix.dat: folder not writable, then Cancel")
        << "wendix.dat" << false << true
        << QStringLiteral("設定を保存できませんでした（wendix.dat）。\n") + folderNotWritable + kNothingChanged;
    QTest::newRow("wendix.dat: exists but cannot be read")
        << "wendix.dat" << true << false
        << QStringLiteral("設定を保存できませんでした（wendix.dat）。\n設定ﾌｧｲﾙを読み込めません。\n") + kNothingChanged;
  }
  void failedSaveWarnsAndKeepsTheDialogAsSet() {
    QFETCH(QString, failing);
    QFETCH(bool, unreadable);
    QFETCH(bool, cancel);
    QFETCH(QString, reason);
    const std::string failingPath = "/opt/brellix/" + failing.toStdString();
    const Settings stored{0, 2, 1, 100, 200, 10};
    const Bytes oldExtras = TextBytes("# mine\r\n\r\nAdaptiveTiming=0\r\nLater=x\r\r\n");
    const ExtraSettings loaded = ExtrasLoadedFrom(oldExtras);
    Rig rig(stored, loaded);
    rig.files.files[kSettingsPath] = SettingsFileWithTail(stored);
    rig.files.files[kExtraSettingsPath] = oldExtras;
    const Rig::Snapshot before = rig.Now();
    if (unreadable) rig.files.unreadable.insert(failingPath);
    rig.files.replaceFailureOf = [&](const std::string& path) {
      return path == failingPath ? Reason("ﾌｫﾙﾀﾞに書き込めません。") : Reason();
    };
    rig.Choose("optInput1");
    rig.Press("udToo", Qt::Key_Up);
    rig.Click("cmdOK");

    QVERIFY2(rig.ChangedSince(before).isEmpty(), qPrintable(rig.ChangedSince(before)));
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    const RecordingModalBoxes::Message& shown = rig.boxes.messages()[0];
    QVERIFY(shown.icon == MessageIcon::Warning);
    QCOMPARE(QString::fromStdString(shown.title), QStringLiteral("ｵﾌﾟｼｮﾝ"));
    QCOMPARE(QString::fromStdString(shown.text), reason);
    QVERIFY(rig.dialog->isVisible());
    QCOMPARE(rig.Selected(), QStringLiteral("optDontUse0 optInput1 optInput2"));
    QCOMPARE(rig.Text("txtToo"), QStringLiteral("110"));

    if (cancel) {
      rig.Click("cmdCancel");
      QVERIFY(!rig.dialog->isVisible());
      QVERIFY2(rig.ChangedSince(before).isEmpty(), qPrintable(rig.ChangedSince(before)));
      return;
    }
    // Once the cause is gone, OK again keeps what was set.
    rig.files.replaceFailureOf = {};
    rig.files.unreadable.clear();
    rig.Click("cmdOK");
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QVERIFY(!rig.dialog->isVisible());
    QVERIFY(rig.data.settings == (Settings{0, 1, 1, 110, 200, 10}));
    QCOMPARE(rig.files.files[kSettingsPath], SettingsFileWithTail(Settings{0, 1, 1, 110, 200, 10}));
    QCOMPARE(rig.files.files[kExtraSettingsPath], oldExtras);
  }

  void menuOptionOkDuringATestIsGoneAfterTheTestAndTheNextStartUsesItsRoles() {
    MainRig rig;
    // A QPointer turns null when its widget is deleted, which lets the test see that the dialog is
    // destroyed after the command and not merely hidden.
    QPointer<QWidget> opened;
    int passesAtOk = 0;
    rig.ChooseOptions([&](QWidget* dialog) {
      opened = dialog;
      // Ctrl keys letters now.
      FindIn<QRadioButton>(dialog, "optInput1")->click();
      FindIn<QRadioButton>(dialog, "optOnOff2")->click();
      rig.pump.onPump = [&](int turn) {
        if (turn != 3) return;
        passesAtOk = turn;
        // OK is clicked from inside the test loop, which itself runs inside the click on
        // cmdTestStart. The dialog has to live until both have returned, and be deleted after
        // that.
        FindIn<QPushButton>(opened, "cmdOK")->click();
      };
      FindIn<QPushButton>(dialog, "cmdTestStart")->click();
    });
    // The command returned after the test's loop: no pass ran after the OK, and the dialog is gone.
    QCOMPARE(passesAtOk, 3);
    QCOMPARE(rig.pump.pumpCount(), 3);
    QVERIFY(opened.isNull());
    QVERIFY(rig.data.settings == (Settings{0, 1, 2, 100, 200, 10}));

    // Keying: a Ctrl press is a letter, the "e" of a ton.
    for (int i = 0; i < 3; ++i) rig.sampler.Script(kUp);
    rig.sampler.Script(kCtrl);
    rig.sampler.Script(kCtrl);
    rig.sampler.Script(kUp);
    QString code;
    // A counter of its own, because the pump's count already stands at 3 from the interval test.
    int keyingPass = 0;
    rig.pump.onPump = [&](int) {
      rig.clock.Set(rig.clock.Now() + 20);
      if (++keyingPass != 6) return;
      // Read before Menu_Stop, while the code is still on display. The stop then lets Menu_Start
      // return, so it has to come from within the loop.
      code = rig.Caption("lblCode");
      rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    QCOMPARE(code, kTon);
  }
};

// Supplies main with a QApplication, which the widgets need. The moc include has to follow the
// class, because a Q_OBJECT class defined in a source file gets its generated code from there.
QTEST_MAIN(FrmOptionTest)
#include "frm_option_test.moc"
