// The main window: its controls and menus, the keying loop run from Menu_Start,
// the notification-area icon, the version box and help.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QToolTip>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "engine/morse_data.h"
#include "engine/translation.h"
#include "engine/wabun.h"
#include "main_window_rig.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_help_viewer.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_tone_player.h"
#include "store/custom_codes.h"
#include "store/settings.h"
#include "ui/frm_morse.h"
#include "ui/twips.h"
#include "ui/version_line.h"

using namespace brellix;

namespace {

using Rig = MainWindowRig;

// Runs the real main window, with fakes in place of the files, the clock, the keys, the
// notification area, the boxes and the help viewer. Keying blocks inside the trigger of
// Menu_Start, so a test first sets rig.pump.onPump, which the loop calls with a turn number
// counted from 1, and uses it to look at the window or to choose Menu_Stop. Key samples are queued
// before the start; what was typed, saved or shown is read from the fakes once the trigger has
// returned. Where stored files matter, Rig(false) leaves Load to the test, so that the files can
// be put in place first.
const KeySample kUp{};
const KeySample kShift{false, true, false};
const KeySample kCtrl{true, false, false};

// QIcon has no comparison by content, so pictures are compared as QImage. The size 16 matches the
// 16 x 16 places of imgMinIcon and imgDisableIcon, whose pictures are held against the window's
// and the tray's.
QImage IconImage(const QIcon& icon) { return icon.pixmap(16).toImage(); }
QImage LabelImage(const QLabel* label) { return label->pixmap().toImage(); }

}  // namespace

class FrmMorseTest : public QObject {
  Q_OBJECT

 private slots:
  // A twip is 1/1440 inch, so pixels are twips * dpi / 1440, rounded to the nearest. 3465 at 120
  // DPI gives 288.75 and so 289; 255 at 144 gives exactly 25.5 and goes up to 26; 1604 at 144
  // gives 160.4 and so 160.
  void twipsBecomePixelsAtTheScreensDpi_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("client width at 96") << 3465 << 96.0 << 231;
    QTest::newRow("client height at 96") << 1470 << 96.0 << 98;
    QTest::newRow("one pixel at 96") << 15 << 96.0 << 1;
    QTest::newRow("rounded up at 120") << 3465 << 120.0 << 289;
    QTest::newRow("half rounds away at 144") << 255 << 144.0 << 26;
    QTest::newRow("rounded down at 144") << 1604 << 144.0 << 160;
  }
  void twipsBecomePixelsAtTheScreensDpi() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
  }

  // The minor number is padded with zeros to two digits and the revision to four. These are least
  // widths: 100 and 12345 come out whole, not cut.
  void versionLinePadsMinorAndRevision_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("line");
    QTest::newRow("this program") << 1 << 10 << 13 << "Version : 1.10.0013";
    QTest::newRow("one-digit numbers") << 1 << 5 << 7 << "Version : 1.05.0007";
    QTest::newRow("three-digit minor") << 1 << 100 << 13 << "Version : 1.100.0013";
    QTest::newRow("five-digit revision") << 2 << 0 << 12345 << "Version : 2.00.12345";
  }
  void versionLinePadsMinorAndRevision() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(VersionLine(major, minor, revision)), line);
  }

  // The size is fixed by equal minimum and maximum sizes, so the window cannot be resized even
  // where the window manager ignores the missing maximize hint.
  void windowIsFixedWithCloseBoxOnly() {
    Rig rig;
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Brellix"));
    const Qt::WindowFlags flags = rig.window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(rig.window->minimumSize(), rig.window->maximumSize());
    QCOMPARE(rig.window->size(), rig.window->minimumSize());
    // The client area, 3465 x 1470 twips, lies right under the menu bar and fills the window.
    auto* client = rig.Find<QWidget>("client");
    QCOMPARE(client->size(), QSize(231, 98));
    QCOMPARE(client->geometry().top(), rig.window->menuBar()->geometry().bottom() + 1);
    // The height is taken from the client area's bottom edge, because the menu bar's height
    // depends on the style and font and cannot be written as a number here. QRect::bottom() is the
    // last row inside the rectangle, hence the + 1.
    QCOMPARE(rig.window->size(), QSize(231, client->geometry().bottom() + 1));
  }

  void controlsStandAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("visible");
    // At 96 DPI, 15 twips a pixel.
    QTest::newRow("Image1") << "Image1" << QRect(8, 8, 107, 31) << true;
    QTest::newRow("lblCode") << "lblCode" << QRect(120, 8, 105, 17) << true;
    QTest::newRow("lblKey") << "lblKey" << QRect(120, 24, 105, 17) << true;
    // The two hidden labels are not for show in the window: they hold the pictures that the icon
    // tests below take as the sending-on and sending-off pictures.
    QTest::newRow("imgMinIcon") << "imgMinIcon" << QRect(128, 40, 16, 16) << false;
    QTest::newRow("imgDisableIcon") << "imgDisableIcon" << QRect(144, 40, 16, 16) << false;
    QTest::newRow("lblVer") << "lblVer" << QRect(8, 48, 217, 17) << true;
    QTest::newRow("Label1") << "Label1" << QRect(8, 64, 217, 17) << true;
    QTest::newRow("txtStatus") << "txtStatus" << QRect(0, 80, 231, 17) << true;
  }
  void controlsStandAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(bool, visible);
    Rig rig;
    // The places in the table are pixels at 96 DPI, so on a screen of another density these two
    // checks fail first and tell why, before a geometry does.
    QCOMPARE(rig.window->screen()->logicalDotsPerInchX(), 96.0);
    QCOMPARE(rig.window->screen()->logicalDotsPerInchY(), 96.0);
    auto* control = rig.window->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->isVisible(), visible);
  }

  void labelsShowTheirCaptionsAndLooks() {
    Rig rig;
    QCOMPARE(rig.Caption("lblVer"), QStringLiteral("Version : 1.10.0013"));
    QCOMPARE(rig.Caption("Label1"), QStringLiteral("ﾓｰﾙｽ符号で文字を入力するﾂｰﾙ"));
    QCOMPARE(rig.Caption("lblCode"), QString());
    QCOMPARE(rig.Caption("lblKey"), QString());
    QCOMPARE(rig.Caption("txtStatus"), QString());
    const QPalette keyColours = rig.Find<QLabel>("lblKey")->palette();
    // The key label's text takes the palette's highlight colour, not a fixed one, so the check
    // holds under whatever colour scheme the test runs.
    QCOMPARE(keyColours.color(QPalette::WindowText), keyColours.color(QPalette::Highlight));
    QVERIFY(rig.Find<QLabel>("txtStatus")->frameShape() != QFrame::NoFrame);
    QVERIFY(!rig.Find<QLabel>("Image1")->pixmap().isNull());
  }

  // The captions are compared with their & marks, since these set the access keys. Menu_Start and
  // Menu_Stop share S on purpose of the check: which one it chooses depends on which is enabled,
  // as accessKeySChoosesTheItemThatIsNotGreyed shows.
  void menusHaveTheirCaptionsInOrder_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");  // objectName=caption, or "-" for a separator
    QTest::newRow("main menu") << "Menu_Top" << "ﾒﾆｭｰ(&M)"
                               << QStringList{"Menu_Start=入力開始(&S)", "Menu_Stop=入力終了(&S)", "-",
                                              "Menu_Icon=ﾀｽｸﾊﾞｰに入れる(&I)", "Menu_Option=ｵﾌﾟｼｮﾝ(&O)",
                                              "Menu_AddCode=ｶｽﾀﾑ符号の設定(&A)", "-", "Menu_Exit=終了(&X)"};
    QTest::newRow("help menu") << "Help_Top" << "ﾍﾙﾌﾟ(&H)"
                               << QStringList{"Help_Help=ﾍﾙﾌﾟ(&H)", "Help_Morse=ﾓｰﾙｽ符号一覧(&L)", "-",
                                              "Help_Version=ﾊﾞｰｼﾞｮﾝ情報(&V)"};
  }
  void menusHaveTheirCaptionsInOrder() {
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    Rig rig;
    auto* shown = rig.window->findChild<QMenu*>(menu);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->title(), title);
    QStringList actual;
    for (const QAction* action : shown->actions()) {
      actual << (action->isSeparator() ? QStringLiteral("-")
                                       : action->objectName() + "=" + action->text());
      // No item may have a shortcut: access keys work only through the menu, while a shortcut
      // would act on the window itself.
      QVERIFY(action->shortcut().isEmpty());
    }
    QCOMPARE(actual, items);
  }

  void loadReadsSettingsAndCustomCodesFromTheProgramsFolder() {
    const Settings stored{1, 2, 0, 150, 300, 20};
    const CustomCodeTable table{{"･-･-", "--"}, {"thanks", "ok"}};
    // Load must come after the folder and both files are set, so the rig is told not to load by
    // itself. The folder differs from the /opt/brellix of the other tests, which proves that the
    // paths are built from the executable's folder.
    Rig rig(false);
    rig.files.executableFolder = "/usr/lib/brellix";
    rig.files.files["/usr/lib/brellix/wendix.dat"] = SettingsFileBytes(stored, {});
    rig.files.files["/usr/lib/brellix/custom.dat"] = CustomCodeFileBytes(table).bytes;
    // Before Load the label still has its bare caption; the numbers are put in by Load.
    QCOMPARE(rig.Caption("lblVer"), QStringLiteral("Version"));
    rig.window->Load();
    QVERIFY(rig.data.settings == stored);
    QVERIFY(rig.data.customCodes == table);
    QCOMPARE(rig.window->HelpFile(), std::string("/usr/lib/brellix/wendix.hlp"));
    QCOMPARE(rig.Caption("lblVer"), QStringLiteral("Version : 1.10.0013"));
    QVERIFY(!rig.window->Running());
  }

  // What brellix.ini cannot give as written is told once, as the program starts,
  // in passing (a user on one switch cannot press OK), naming the file: lines
  // it does not follow, and switches that cannot key the mode. A file used
  // whole says nothing.
  void loadTellsOnceWhatBrellixIniCannotGive_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("said");  // what the note says first; empty: no note
    QTest::addColumn<QString>("also");  // what it says further on; empty: nothing more
    const QString lines = QStringLiteral("/opt/brellix/brellix.ini の次の行は使いません。");
    const QString switches = QStringLiteral("入力方式のｽｲｯﾁがこのままでは働きません。");
    QTest::newRow("used whole") << "KeyingMode=iambic-b\nAdaptiveTiming=1\n" << QString() << QString();
    QTest::newRow("by length: the switches are not used")
        << "TonSwitch=ctrl\nTooSwitch=left-ctrl\n" << QString() << QString();
    QTest::newRow("a bad keying line") << "KeyingMode=iambic\nAdaptiveTiming=1\n" << lines << QString();
    QTest::newRow("not used at all") << "AdaptiveTiming=on\n" << "/opt/brellix/brellix.ini を読み込めないので、"
                                     << QString();
    QTest::newRow("switches sharing a key")
        << "KeyingMode=two-switches\nTonSwitch=ctrl\nTooSwitch=left-ctrl\n" << switches
        << "ﾄﾝのｽｲｯﾁとﾂｰのｽｲｯﾁに同じｷｰは使えません（Ctrl と 左 Ctrl）。";
    QTest::newRow("a bad line, and no too switch")
        << "KeyingMode=iambic-a\nTooSwitch=none\nPaddleSpeed=fast\n" << lines
        << "\n入力方式のｽｲｯﾁがこのままでは働きません。ｵﾌﾟｼｮﾝの「入力方式」で選び直してください。\n"
           "この打ち方では、ﾄﾝとﾂｰのｽｲｯﾁを両方選んでください。";
  }
  void loadTellsOnceWhatBrellixIniCannotGive() {
    QFETCH(QString, file);
    QFETCH(QString, said);
    QFETCH(QString, also);
    Rig rig(false);
    const std::string text = file.toStdString();
    rig.files.files["/opt/brellix/brellix.ini"] = std::vector<std::uint8_t>(text.begin(), text.end());
    rig.window->Load();
    if (said.isEmpty()) {
      QVERIFY(rig.messages.shown().empty());
      return;
    }
    QCOMPARE(rig.messages.shown().size(), std::size_t{1});
    const std::string& note = rig.messages.shown()[0].text;
    QCOMPARE(rig.messages.shown()[0].title, std::string("brellix.ini"));
    QVERIFY2(note.starts_with(said.toStdString()), note.c_str());
    QVERIFY2(note.find(also.toStdString()) != std::string::npos, note.c_str());
    QVERIFY(rig.boxes.messages().empty());
    QCOMPARE(rig.files.replaceCalls, 0);
  }

  // The enabled states are read after opening the main menu each time: before keying, in the first
  // pass and after the end. Menu_Icon and Menu_Exit stay enabled throughout, so the window can be
  // hidden or closed while keying.
  void menuEnablingFollowsRunning() {
    Rig rig;
    rig.OpenMainMenu();
    QVERIFY(rig.Enabled("Menu_Start") && rig.Enabled("Menu_Option") && rig.Enabled("Menu_AddCode"));
    QVERIFY(!rig.Enabled("Menu_Stop"));
    QVERIFY(rig.Enabled("Menu_Icon") && rig.Enabled("Menu_Exit"));

    // The states are gathered during the pass and compared after the loop, so that Menu_Stop is
    // reached whatever they are; the loop would not end without it.
    QList<bool> whileRunning;
    rig.pump.onPump = [&](int turn) {
      if (turn != 1) return;
      rig.OpenMainMenu();
      for (const char* name : {"Menu_Start", "Menu_Stop", "Menu_Icon", "Menu_Option", "Menu_AddCode",
                               "Menu_Exit"}) {
        whileRunning << rig.Enabled(name);
      }
      rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    // In the order of the names above: Start off, Stop on, Icon on, Option off, AddCode off, Exit
    // on. The two dialogs stay shut off while the loop runs.
    QCOMPARE(whileRunning, (QList<bool>{false, true, true, false, false, true}));

    rig.OpenMainMenu();
    QVERIFY(rig.Enabled("Menu_Start") && !rig.Enabled("Menu_Stop"));
  }

  // Two nested event loops are at work: the outer processEvents starts keying and does not return
  // until the inner one, called from the first pass, has delivered the second S and so stopped it.
  void accessKeySChoosesTheItemThatIsNotGreyed() {
    Rig rig;
    QMenu* menu = rig.Find<QMenu>("Menu_Top");
    bool stopChosenWhileRunning = false;
    rig.pump.onPump = [&](int turn) {
      if (turn != 1) return;
      menu->popup(QPoint(0, 0));
      QTest::keyClick(menu, Qt::Key_S);  // Menu_Start is greyed now: S means Menu_Stop
      QCoreApplication::processEvents();
      stopChosenWhileRunning = !rig.window->Running();
    };
    menu->popup(QPoint(0, 0));
    QTest::keyClick(menu, Qt::Key_S);  // Menu_Stop is greyed: S means Menu_Start
    // The key press only queues the choice. Keying has not begun when keyClick returns, which
    // leaves the pump count at 0 until events are processed.
    QVERIFY(rig.pump.pumpCount() == 0);
    QCoreApplication::processEvents();  // runs keying until the S inside it stops it
    QCOMPARE(rig.pump.pumpCount(), 1);
    QVERIFY(stopChosenWhileRunning);
    QVERIFY(!menu->isVisible());
  }

  // Stopping only marks the loop as ended; the pass under way goes on to its pause. With the stop
  // chosen in turn 3 there are therefore three pumps and three sleeps, not two.
  void menuStopEndsTheLoopAfterItsPass() {
    Rig rig;
    rig.pump.onPump = [&](int turn) {
      QVERIFY(rig.window->Running());
      if (turn == 3) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");  // returns only when the loop has ended
    QCOMPARE(rig.pump.pumpCount(), 3);
    QCOMPARE(rig.clock.sleeps().size(), std::size_t{3});  // the pass in progress had its pause
    QVERIFY(!rig.window->Running());
    QVERIFY(rig.window->isVisible());
  }

  void keyedSignsShowInTheLabelsAndReachTheSender() {
    Rig rig;  // first-run roles: Shift keys characters, Ctrl control codes; 10 ms a pass
    // Ctrl "･･･" arms Shift for one character; then Shift "･" types a capital E.
    for (int press = 0; press < 3; ++press) {
      // Two passes are 20 ms, both for the press and for the pause after it: short enough for a
      // ton and for a gap inside one character, so the three presses make one code.
      rig.Script(kCtrl, 2);
      rig.Script(kUp, 2);
    }
    // 25 passes up are 250 ms, long enough to end the character, so the Ctrl code is carried out
    // before Shift goes down.
    rig.Script(kUp, 25);
    rig.Script(kShift, 3);
    rig.Script(kUp, 1);  // and up from then on
    QStringList keyCaptions;
    QStringList codeCaptions;
    QStringList statusLines;
    rig.pump.onPump = [&](int turn) {
      keyCaptions << rig.Caption("lblKey");
      codeCaptions << rig.Caption("lblCode");
      statusLines << rig.Caption("txtStatus");
      // The script covers 12 + 25 + 3 + 1 = 41 passes. Stopping at 80 leaves 39 more with the keys
      // up, about 390 ms, in which the E is completed and sent.
      if (turn == 80) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    QVERIFY(keyCaptions.contains(QStringLiteral("･･･")));
    QVERIFY(statusLines.contains(QStringLiteral("Shift ")));
    QVERIFY(codeCaptions.contains(QStringLiteral("･")));
    // The plus sign is the armed Shift, put before the letter it applies to.
    QCOMPARE(QString::fromStdString(rig.sender.Typed()), QStringLiteral("+e"));
    QCOMPARE(rig.Caption("lblCode"), QString());
    QCOMPARE(rig.Caption("lblKey"), QString());
    QCOMPARE(rig.Caption("txtStatus"), QString());  // Shift was used up by the letter
  }

  // Adaptive timing, on in the settings file of our own: the times learned while
  // keying become TooLength and CharGap when keying stops, and are saved; a save
  // that fails says why.
  void adaptiveTimingKeepsTheLearnedTimesWhenKeyingStops_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("saved") << QString();
    QTest::newRow("save fails") << QStringLiteral("ﾌｫﾙﾀﾞに書き込めません。");
  }
  void adaptiveTimingKeepsTheLearnedTimesWhenKeyingStops() {
    QFETCH(QString, failure);
    // The ini file has to be there before Load, which reads AdaptiveTiming from it into
    // rig.data.extras.
    Rig rig(false);
    const std::string ini = "AdaptiveTiming=1\n";
    rig.files.files["/opt/brellix/brellix.ini"] = std::vector<std::uint8_t>(ini.begin(), ini.end());
    rig.window->Load();
    QVERIFY(rig.data.extras.AdaptiveTiming);
    // Set after Load, so that only the save at the end of keying meets the failure. An empty text
    // means that the save succeeds.
    rig.files.replaceFailure = failure.toStdString();
    // "paris" three times at 8 WPM: a ton of 150 ms, which the first-run 100 ms take for a too.
    int passes = 0;
    for (int round = 0; round < 3; ++round) {
      for (const char* code : {".--.", ".-", ".-.", "..", "..."}) {
        for (const char* sign = code; *sign; ++sign) {
          rig.Script(kShift, *sign == '.' ? 15 : 45);
          // sign[1] is the terminating zero at the last sign of a code, so the pause is 45 passes
          // after a character and 15 between its signs. The letter a thus takes 15 + 15 + 45 + 45
          // = 120 passes.
          rig.Script(kUp, sign[1] ? 15 : 45);
          passes += (*sign == '.' ? 15 : 45) + (sign[1] ? 15 : 45);
        }
      }
    }
    rig.pump.onPump = [&](int turn) {
      // The stop comes with the last scripted pass: 690 passes for each "paris", 2070 in all. This
      // keeps passes in step with the script if the word or the times are changed.
      if (turn == passes) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    const std::string typed = rig.sender.Typed();
    // Only the last two words are compared, because the first is keyed while the times are still
    // being learned and may be misread.
    QCOMPARE(QString::fromStdString(typed.substr(typed.size() - 10)), QStringLiteral("parisparis"));
    // Tons and inner gaps last 150 ms, toos and character gaps 450 ms, so a useful limit lies
    // between them; 10 ms are kept free at either end. Both rows check this, so the learned times
    // stay in use even when they could not be saved.
    QVERIFY(rig.data.settings.TooLength > 160 && rig.data.settings.TooLength < 440);
    QVERIFY(rig.data.settings.CharGap > 160 && rig.data.settings.CharGap < 440);
    if (failure.isEmpty()) {
      QVERIFY(rig.boxes.messages().empty());
      QCOMPARE(rig.files.files.at("/opt/brellix/wendix.dat"), SettingsFileBytes(rig.data.settings, {}));
    } else {
      QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
      QVERIFY(rig.boxes.messages()[0].icon == MessageIcon::Warning);
      QCOMPARE(QString::fromStdString(rig.boxes.messages()[0].text),
               QStringLiteral("設定を保存できませんでした。\n") + failure);
      // A failed replacement leaves no settings file behind, not even a partial one.
      QVERIFY(rig.files.files.count("/opt/brellix/wendix.dat") == 0);
    }
  }

  // A desktop that is not ready: its reason in a box, no pass run, nothing ended.
  // A ready one: the loop runs, and the run is reported ended once it returns.
  void menuStartAsksTheDesktopToGetReadyFirst_data() {
    QTest::addColumn<QString>("reason");
    QTest::newRow("not ready") << QStringLiteral("入力デバイスを読む権限がありません。");
    QTest::newRow("ready") << QString();
  }
  void menuStartAsksTheDesktopToGetReadyFirst() {
    QFETCH(QString, reason);
    // An empty reason means ready; other text is shown to the user and keying does not start.
    // KeyingEnded pairs only with a successful PrepareKeying, so it must not be called after a
    // refusal.
    struct Preparation : KeyingPreparation {
      std::string reason;
      int prepared = 0;
      int ended = 0;
      Reason PrepareKeying() override {
        ++prepared;
        return reason;
      }
      // The window is given a bare pointer to this object. It is declared before the rig and so
      // destroyed after it, which keeps the pointer valid for the window's whole life.
      void KeyingEnded() override { ++ended; }
    } preparation;
    preparation.reason = reason.toStdString();
    Rig rig;
    rig.window->SetKeyingPreparation(&preparation);
    rig.pump.onPump = [&](int turn) {
      // The end is reported after the loop has returned, so the count must still be 0 within a
      // pass.
      QCOMPARE(preparation.ended, 0);
      if (turn == 2) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    QCOMPARE(preparation.prepared, 1);
    if (reason.isEmpty()) {
      QCOMPARE(rig.pump.pumpCount(), 2);
      QCOMPARE(preparation.ended, 1);
      QVERIFY(rig.boxes.messages().empty());
    } else {
      QCOMPARE(rig.pump.pumpCount(), 0);
      QCOMPARE(preparation.ended, 0);
      QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
      const RecordingModalBoxes::Message& box = rig.boxes.messages().front();
      QCOMPARE(box.icon, MessageIcon::Warning);
      QCOMPARE(QString::fromStdString(box.title), QStringLiteral("Brellix"));
      QCOMPARE(QString::fromStdString(box.text), reason);
    }
    QVERIFY(!rig.window->Running());
  }

  // Closing from inside a pass hides the window and clears Running at once, but the unloaded
  // signal waits until the loop is over, because the loop is still using the window.
  void closingWhileKeyingEndsTheLoopThenUnloads() {
    Rig rig;
    QSignalSpy unloaded(rig.window.get(), &frmMorse::unloaded);
    // -1 tells a second turn that never came from one in which no signal was seen.
    int unloadsSeenInsideLoop = -1;
    rig.pump.onPump = [&](int turn) {
      if (turn == 2) {
        rig.window->close();
        QVERIFY(!rig.window->Running());
        QVERIFY(!rig.window->isVisible());
      }
      if (turn == 2) unloadsSeenInsideLoop = static_cast<int>(unloaded.count());
    };
    rig.Trigger("Menu_Start");
    QCOMPARE(unloadsSeenInsideLoop, 0);  // nothing may tear the window down under the loop
    QCOMPARE(rig.pump.pumpCount(), 2);
    QCOMPARE(unloaded.count(), 1);
  }

  // With no loop to wait for, the signal comes before close() or the trigger returns. The close
  // box and Menu_Exit must end alike, with exactly one signal.
  void closingWhileStoppedUnloadsAtOnce_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("close box") << false;
    QTest::newRow("Menu_Exit") << true;
  }
  void closingWhileStoppedUnloadsAtOnce() {
    QFETCH(bool, byMenu);
    Rig rig;
    QSignalSpy unloaded(rig.window.get(), &frmMorse::unloaded);
    if (byMenu) {
      rig.Trigger("Menu_Exit");
    } else {
      rig.window->close();
    }
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!rig.window->isVisible());
    QVERIFY(!rig.window->Running());
  }

  // One action serves both ways: its caption names what the next trigger will do, so caption, tray
  // icon and window visibility have to change together.
  void menuIconMovesTheWindowIntoTheTrayAndBack() {
    Rig rig;
    QAction* menuIcon = rig.Find<QAction>("Menu_Icon");
    QVERIFY(!rig.tray.shown);  // no icon at start

    menuIcon->trigger();
    QVERIFY(rig.tray.shown);
    QCOMPARE(rig.tray.tip, std::string("Brellix"));
    QCOMPARE(rig.tray.picture, std::string(kSendingOnPicture));
    QCOMPARE(menuIcon->text(), QStringLiteral("ｳｨﾝﾄﾞｳを表示(&W)"));
    QVERIFY(!rig.window->isVisible());

    menuIcon->trigger();
    QVERIFY(!rig.tray.shown);
    QCOMPARE(menuIcon->text(), QStringLiteral("ﾀｽｸﾊﾞｰに入れる(&I)"));
    QVERIFY(rig.window->isVisible());
    QVERIFY(rig.boxes.messages().empty());
  }

  // Wabun mode shows at the end of txtStatus and in the icon's tip, the icon
  // keeping its picture; the end of keying takes both away, not armed modifiers.
  void statusLineAndTrayTipShowWabunModeUntilKeyingEnds() {
    Rig rig;
    rig.Trigger("Menu_Icon");
    QCOMPARE(rig.tray.tip, std::string("Brellix"));
    // The code is applied straight to the shared data, without keying, and the window's status
    // line and tip must still follow.
    ApplyControlCode(rig.data, std::string(kWabunEnterCode));
    QCOMPARE(rig.Caption("txtStatus"), QStringLiteral("和文"));
    QCOMPARE(rig.tray.tip, std::string("Brellix 和文"));
    QVERIFY(rig.tray.shown);
    QCOMPARE(rig.tray.picture, std::string(kSendingOnPicture));
    // Arming Ctrl changes the status line but not the mode, so the count taken here must stay the
    // same after the next code.
    const int adds = rig.tray.addCount;
    ApplyControlCode(rig.data, "-･-･");
    QCOMPARE(rig.Caption("txtStatus"), QStringLiteral("Ctrl 和文"));
    QCOMPARE(rig.tray.addCount, adds);  // the tip is set again only when the mode changes

    rig.Trigger("Menu_Icon");  // out of the notification area and back in: the tip stays
    rig.Trigger("Menu_Icon");
    QCOMPARE(rig.tray.tip, std::string("Brellix 和文"));

    rig.pump.onPump = [&](int turn) {
      if (turn == 1) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    // The armed Ctrl outlives the end of keying, with the space that parts it from a following
    // word; only the mode's word goes.
    QCOMPARE(rig.Caption("txtStatus"), QStringLiteral("Ctrl "));
    QCOMPARE(rig.tray.tip, std::string("Brellix"));
    QVERIFY(rig.tray.shown);
  }

  // The right press shows the version box and leaves the window in the tray; the left press brings
  // the window back, removes the icon and restores the menu caption, just as Menu_Icon would.
  void trayPressesBringTheWindowBackOrShowTheVersion() {
    Rig rig;
    rig.Trigger("Menu_Icon");

    rig.tray.PressRight();
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QCOMPARE(rig.boxes.messages()[0].title, std::string("Brellix"));
    QVERIFY(!rig.window->isVisible());
    QVERIFY(rig.tray.shown);

    rig.tray.PressLeft();
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.tray.shown);
    QCOMPARE(rig.Find<QAction>("Menu_Icon")->text(), QStringLiteral("ﾀｽｸﾊﾞｰに入れる(&I)"));
  }

  // The notification area goes (panel restarted) with the window in it: the window
  // comes back as if the user had clicked the icon; a new area changes nothing.
  void theWindowComesBackWhenTheNotificationAreaGoes() {
    Rig rig;
    rig.Trigger("Menu_Icon");
    QVERIFY(!rig.window->isVisible());
    rig.tray.LoseHost();
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.Find<QAction>("Menu_Icon")->text(), QStringLiteral("ﾀｽｸﾊﾞｰに入れる(&I)"));
    rig.tray.available = true;
    // Gives a queued reaction to the new area the chance to run. The count of 1 below shows that
    // the icon was not added a second time without the user asking.
    QCoreApplication::processEvents();
    QVERIFY(!rig.tray.shown);
    QCOMPARE(rig.tray.addCount, 1);
    QVERIFY(rig.boxes.messages().empty());
    rig.Trigger("Menu_Icon");  // the user asks: into the new area
    QVERIFY(rig.tray.shown);
    QVERIFY(!rig.window->isVisible());
  }

  // A second start of the program asks the running one to come forward.
  void bringForwardShowsTheWindowAlsoFromTheNotificationArea() {
    Rig rig;
    rig.Trigger("Menu_Icon");
    rig.window->BringForward();
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.tray.shown);
    QCOMPARE(rig.Find<QAction>("Menu_Icon")->text(), QStringLiteral("ﾀｽｸﾊﾞｰに入れる(&I)"));
    rig.window->BringForward();  // already shown: stays so
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.tray.shown);
  }

  // The ton is a character of the caption but is drawn as a dot that can be seen:
  // far more ink than the two-pixel dot of the face, and as much as a too's third.
  void signsAreDrawnLargeAndStayCharactersInTheCaption() {
    Rig rig;
    QLabel* code = rig.Find<QLabel>("lblCode");
    // Ink is the number of pixels whose lightness differs from the background by more than 96 of
    // 255, which leaves out the faint edges of smoothing. The top right pixel serves as
    // background, so no sign may reach that corner.
    auto ink = [&](const QString& caption) {
      code->setText(caption);
      const QImage image = code->grab().toImage();
      const QColor background = image.pixelColor(image.width() - 1, 0);
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (std::abs(c.lightness() - background.lightness()) > 96) ++count;
        }
      }
      return count;
    };
    const int ton = ink(QStringLiteral("･"));
    const int too = ink(QStringLiteral("-"));
    QVERIFY2(ton >= 16, qPrintable(QStringLiteral("ton ink %1").arg(ton)));
    QVERIFY2(too >= 2 * ton, qPrintable(QStringLiteral("too ink %1, ton ink %2").arg(too).arg(ton)));
    // If signs overlapped, shared pixels would be counted once and the sum would fall short. The 4
    // pixels allow for edges that smooth differently at another position.
    QVERIFY(std::abs(ink(QStringLiteral("･-･")) - (2 * ton + too)) <= 4);  // apart: no sign covers another
    QCOMPARE(rig.Caption("lblCode"), QStringLiteral("･-･"));
    // Large signs must not make the label grow: at 96 DPI these twips are the 120, 8, 105 x 17
    // given for lblCode in the table of places.
    QCOMPARE(code->geometry(), TwipsToPixels(1800, 120, 1575, 255, code->screen()->logicalDotsPerInchX(),
                                             code->screen()->logicalDotsPerInchY()));
  }

  // Without an area to hold the icon, hiding the window would leave the user no way back to it. So
  // it stays visible, the caption does not change and a warning names the notification area.
  void withoutANotificationAreaTheWindowStaysAndTheUserIsTold() {
    Rig rig;
    rig.tray.available = false;
    rig.Trigger("Menu_Icon");
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.tray.addCount, 0);
    QCOMPARE(rig.Find<QAction>("Menu_Icon")->text(), QStringLiteral("ﾀｽｸﾊﾞｰに入れる(&I)"));
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    const RecordingModalBoxes::Message& told = rig.boxes.messages()[0];
    QCOMPARE(told.icon, MessageIcon::Warning);
    QCOMPARE(told.title, std::string("Brellix"));
    QCOMPARE(told.buttons, MessageButtons::Ok);
    QVERIFY(QString::fromStdString(told.text).contains(QStringLiteral("通知領域")));
  }

  void versionBoxShowsTheVersionLineAndTheInformationLine() {
    Rig rig;
    rig.Trigger("Help_Version");
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    const RecordingModalBoxes::Message& box = rig.boxes.messages()[0];
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(box.title, std::string("Brellix"));
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(QString::fromStdString(box.text), QStringLiteral("Version : 1.10.0013\r\nﾓｰﾙｽ符号で文字を入力するﾂｰﾙ"));
  }

  // The state belongs to the window, not to the tray icon: it is kept while no icon is there and
  // used when one is added later.
  void updateStateIconSwitchesTheWindowAndTrayPictures() {
    Rig rig;
    const QImage onPicture = LabelImage(rig.Find<QLabel>("imgMinIcon"));
    const QImage offPicture = LabelImage(rig.Find<QLabel>("imgDisableIcon"));
    QVERIFY(onPicture != offPicture);
    QVERIFY(IconImage(rig.window->windowIcon()) != onPicture);  // the window's own icon at start

    rig.window->UpdateStateIcon(true);
    QCOMPARE(IconImage(rig.window->windowIcon()), onPicture);
    QCOMPARE(rig.tray.addCount, 0);  // keying shows its state without adding an icon

    rig.window->UpdateStateIcon(false);
    QCOMPARE(IconImage(rig.window->windowIcon()), offPicture);

    // The icon added now shows the state shown, and follows the switches.
    rig.Trigger("Menu_Icon");
    // The tray fake records the name of the picture, not the picture itself, so it is loaded
    // through QIcon before the comparison.
    QCOMPARE(IconImage(QIcon(QString::fromStdString(rig.tray.picture))), offPicture);
    rig.window->UpdateStateIcon(true);
    QCOMPARE(IconImage(QIcon(QString::fromStdString(rig.tray.picture))), onPicture);
    QCOMPARE(IconImage(rig.window->windowIcon()), onPicture);
  }

  // The picture is checked after keying has ended: stopping does not switch back to the window's
  // own icon.
  void startingKeyingShowsSendingOnWithoutATrayIcon() {
    Rig rig;
    rig.pump.onPump = [&](int) { rig.Trigger("Menu_Stop"); };
    rig.Trigger("Menu_Start");
    QCOMPARE(IconImage(rig.window->windowIcon()), LabelImage(rig.Find<QLabel>("imgMinIcon")));
    QCOMPARE(rig.tray.addCount, 0);
  }

  // Both commands open the same help file and differ only in the context number, which must match
  // the topics of that file.
  void helpRequestsReachTheViewer_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("context");
    QTest::newRow("Help_Help") << "Help_Help" << 1;
    QTest::newRow("Help_Morse") << "Help_Morse" << 10;
  }
  void helpRequestsReachTheViewer() {
    QFETCH(QString, action);
    QFETCH(int, context);
    Rig rig;
    rig.window->findChild<QAction*>(action)->trigger();
    QCOMPARE(rig.help.requests().size(), std::size_t{1});
    const RecordingHelpViewer::Request& request = rig.help.requests()[0];
    QCOMPARE(request.helpFile, std::string("/opt/brellix/wendix.hlp"));
    QCOMPARE(request.command, kHelpContextCommand);
    QCOMPARE(request.context, context);
  }

  void dialogCommandsRunTheirOpeners_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("Menu_Option") << "Menu_Option";
    QTest::newRow("Menu_AddCode") << "Menu_AddCode";
  }
  // Each opener has its own counter, so the test also notices a command that runs the other's
  // opener. Before they are set, the trigger must do nothing, not call an empty function.
  void dialogCommandsRunTheirOpeners() {
    QFETCH(QString, action);
    Rig rig;
    rig.window->findChild<QAction*>(action)->trigger();  // nothing plugged in: nothing happens
    QVERIFY(rig.boxes.messages().empty());
    int options = 0;
    int addCodes = 0;
    rig.window->SetOptionDialogOpener([&] { ++options; });
    rig.window->SetAddCodeDialogOpener([&] { ++addCodes; });
    rig.window->findChild<QAction*>(action)->trigger();
    QCOMPARE(options, action == "Menu_Option" ? 1 : 0);
    QCOMPARE(addCodes, action == "Menu_AddCode" ? 1 : 0);
  }

  // The typed line, while TypedLine is on: in the window's tooltip and the icon's
  // tip, kana and key names included, after each send; gone once it is off.
  void typedLineShowsInTheTooltipAndTheTrayTip_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("TypedLine=1") << true;
    QTest::newRow("TypedLine=0") << false;
  }
  void typedLineShowsInTheTooltipAndTheTrayTip() {
    QFETCH(bool, on);
    Rig rig;  // first-run settings: a gap of 200 ms, 10 ms a pass
    rig.data.extras.TypedLine = on;
    rig.data.customCodes = CustomCodeTable{{"･･--･-", "･-･-"}, {"あいう", "{ENTER}"}};
    rig.Trigger("Menu_Icon");
    const std::vector<const char*> codes = {"･･･", "---", "･･･", "･･--･-", "･-･-"};
    QStringList tooltips;
    rig.pump.onPump = [&](int turn) {
      // A code every 30 passes, finished in the gap that follows.
      const std::size_t next = static_cast<std::size_t>(turn / 30);
      if (turn % 30 == 1 && next < codes.size()) rig.window->SetCodeCaption(codes[next]);
      if (turn % 30 == 29) tooltips << rig.window->toolTip();
      if (turn == 30 * static_cast<int>(codes.size())) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    QCOMPARE(QString::fromStdString(rig.sender.Typed()), QStringLiteral("sosあいう{ENTER}"));
    if (!on) {
      QCOMPARE(tooltips, QStringList(5, QString()));
      QCOMPARE(rig.tray.tip, std::string("Brellix"));
      return;
    }
    QCOMPARE(tooltips, (QStringList{"入力した文字: s", "入力した文字: so", "入力した文字: sos",
                                    "入力した文字: sosあいう", "入力した文字: sosあいう{ENTER}"}));
    QCOMPARE(rig.tray.tip, std::string("Brellix\n入力した文字: sosあいう{ENTER}"));
    rig.data.extras.TypedLine = false;
    rig.window->ShowTypedLine();
    QCOMPARE(rig.window->toolTip(), QString());
    QCOMPARE(rig.tray.tip, std::string("Brellix"));
    QVERIFY2(rig.files.replaceCalls == 0, "nothing of the line goes to disk");
  }

  // The line shows on hovering the window while another window has the focus,
  // as it has while the user keys into it.
  void typedLineTooltipShowsWhileAnotherWindowIsActive() {
    Rig rig;
    rig.data.extras.TypedLine = true;
    rig.pump.onPump = [&](int turn) {
      if (turn == 1) rig.window->SetCodeCaption("･･･");
      if (turn == 30) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    QCOMPARE(QString::fromStdString(rig.sender.Typed()), QStringLiteral("s"));
    QWidget target;
    target.setWindowTitle(QStringLiteral("target"));
    target.show();
    QApplication::setActiveWindow(&target);
    QTRY_VERIFY(target.isActiveWindow());
    QVERIFY(!rig.window->isActiveWindow());
    QWindow* window = rig.window->windowHandle();
    const QPoint middle = rig.window->rect().center();
    QTest::mouseMove(window, middle);
    QTest::mouseMove(window, middle + QPoint(2, 2));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
    QCOMPARE(QToolTip::text(), QStringLiteral("入力した文字: s"));
    QToolTip::hideText();
  }

  // The player is opened at Menu_Start and closed when keying stops, only with a
  // sound on; without a sound server one passing note, once, and keying goes on.
  void theTonePlayerLivesForAKeyingRun_data() {
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("server");
    QTest::newRow("sound on") << true << true;
    QTest::newRow("sound off") << false << true;
    QTest::newRow("no sound server") << true << false;
  }
  void theTonePlayerLivesForAKeyingRun() {
    QFETCH(bool, sound);
    QFETCH(bool, server);
    Rig rig;
    rig.data.extras.Sidetone = sound;
    RecordingTonePlayer player(server ? Reason() : Reason("接続が拒否されました"));
    rig.window->SetTonePlayer(&player);
    rig.Script(kShift, 3);
    rig.Script(kUp, 1);
    std::vector<std::string> whileKeying;
    rig.pump.onPump = [&](int turn) {
      if (turn == 2) whileKeying = player.calls();
      if (turn % 40 == 0) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    rig.Script(kShift, 3);
    rig.Script(kUp, 1);
    rig.Trigger("Menu_Start");  // a second run
    QCOMPARE(rig.sender.Typed(), std::string("ee"));
    QVERIFY(rig.boxes.messages().empty());
    QVERIFY(!player.open());
    if (!sound) {
      QVERIFY(player.calls().empty());
      QVERIFY(rig.messages.shown().empty());
    } else if (server) {
      QCOMPARE(whileKeying, (std::vector<std::string>{"open", "on 600 50"}));
      QCOMPARE(player.calls(), (std::vector<std::string>{"open", "on 600 50", "off", "close", "open", "on 600 50",
                                                         "off", "close"}));
    } else {
      QCOMPARE(player.calls(), (std::vector<std::string>{"open", "open"}));
      QCOMPARE(rig.messages.shown().size(), std::size_t{1});
      QCOMPARE(rig.messages.shown()[0].title, std::string("音"));
    }
  }

  // The tray and the data outlive the window, so its destructor has to take back the handlers and
  // showStatus; a later call through them would reach a destroyed object.
  void destroyingTheWindowRemovesTheTrayIcon() {
    Rig rig;
    rig.Trigger("Menu_Icon");
    QVERIFY(rig.tray.shown && rig.tray.HasHandlers());
    rig.window.reset();
    QVERIFY(!rig.tray.shown);
    QVERIFY(!rig.tray.HasHandlers());
    QVERIFY(!rig.data.showStatus);
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FrmMorseTest)
#include "frm_morse_test.moc"
