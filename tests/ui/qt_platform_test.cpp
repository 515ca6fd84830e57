// The Qt adapters: the event pump, the modal boxes, the help viewer and the
// notification-area icon.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/end_request.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_help_viewer.h"
#include "platform/qt/qt_modal_boxes.h"
#include "platform/qt/qt_notification_icon.h"
#include "platform/qt/qt_passing_messages.h"
#include "platform/fake/recording_passing_messages.h"
#include "platform/qt/qt_single_instance.h"
#include "when_modal_opens.h"

using namespace brellix;
using brellix::testing::StandardButtonTexts;
using brellix::testing::WhenModalOpens;

// Runs the Qt adapters against real widgets, timers, sockets, lock files and folders, and checks
// what comes back. A box test arms WhenModalOpens before the call that opens the box, because that
// call blocks until the callback has run; what the callback sees goes into locals that are
// compared after the call returns. The instance tests claim a lock in a temporary folder, and the
// folder tests first steer InstanceFolder through environment variables that ScopedVariable puts
// back. Slots run in the order of declaration, so the one that raises the end request for the
// whole process has to stay last. The metatype declarations let the message enums travel through
// the data tables.
Q_DECLARE_METATYPE(brellix::MessageIcon)
Q_DECLARE_METATYPE(brellix::MessageButtons)
Q_DECLARE_METATYPE(brellix::MessageAnswer)

namespace {

// Id context-1 is a prefix of context-10, so asking for topic 1 fails the checks if ids are
// matched by their beginning. The style rule sits in the head, outside both sections, so its
// colour in a cut topic proves that the style sheet was carried over.
const char* const kTwoTopics =
    "<html><head><style>h1 { color: #123456; }</style></head><body>"
    "<section id=\"context-1\"><h1>Contents</h1><p>first topic <a href=\"#context-10\">codes</a></p></section>"
    "<section id=\"context-10\"><h1>Codes</h1><p>tenth topic</p></section>"
    "</body></html>";

// An environment variable set (or, with nullopt, unset) for one scope.
class ScopedVariable {
 public:
  // The old value is read in the initialiser list, before the body changes the variable. qgetenv
  // gives an empty array both for an unset variable and for an empty one, so had_ records which of
  // the two it was.
  ScopedVariable(const char* name, const std::optional<QByteArray>& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    // An empty value and nullopt differ here: the first leaves the variable present with nothing
    // in it, the second removes it.
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  // QVERIFY and QCOMPARE leave a slot with a plain return when they fail, so doing the restoring
  // in the destructor keeps a failed test from handing its HOME or TMPDIR to the next one.
  ~ScopedVariable() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps after a later scope had set it anew.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // The pointer is kept, not the text, so the name has to outlive the object; the callers pass
  // string literals.
  const char* name_;
  QByteArray old_;
  bool had_;
};

// Works out the host part of the instance folder's name separately from the code under test. Each
// character outside letters, digits, underscore and hyphen turns into one underscore, so a host
// called "host.example" gives "host_example".
QString HostPart() {
  std::array<char, 256> host{};
  // The array starts zeroed and its last byte is held back from the call, so the name is
  // terminated even when it is cut short. A failed call leaves an empty name.
  if (::gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
  return QString::fromLocal8Bit(host.data()).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")),
                                                     QStringLiteral("_"));
}

// Owner and group for the folders of "another user". The tests that use it go on only when the
// effective user is root, so it differs from the user running them.
constexpr uid_t kNobody = 65534;

// As everywhere in the tests: CI (BRELLIX_NO_SKIPS=1) must run such a test, not skip it.
#define NEEDS_ROOT_TO_MAKE_FOLDERS_OF_ANOTHER_USER()                                      \
  do {                                                                                    \
    if (::geteuid() != 0) {                                                               \
      if (qgetenv("BRELLIX_NO_SKIPS") == "1") QFAIL("making a folder of another user needs root"); \
      QSKIP("making a folder of another user needs root");                               \
    }                                                                                     \
  } while (false)

}  // namespace

// Qt Test calls the private slots as tests; one whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row. A failing QVERIFY or QCOMPARE returns from
// the function it stands in, so inside a lambda it ends that lambda and the slot goes on.
class QtPlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void pumpRunsPendingEventsAndReturns() {
    QtEventPump pump;
    bool ran = false;
    // A zero timer does not run its callback here; it waits for the next round of event handling,
    // so the flag can turn true only through the pump.
    QTimer::singleShot(0, [&] { ran = true; });
    pump.PumpEvents();
    QVERIFY(ran);
  }

  // One PumpEvents call has to last as long as the popup is open. A pump that handled the events
  // already pending and returned would come back before the 50 ms timer was due, with
  // closedByTimer still false.
  void anOpenMenuHoldsThePumpUntilItCloses() {
    QtEventPump pump;
    QWidget owner;
    owner.show();
    QMenu menu(&owner);
    menu.addAction(QStringLiteral("item"));
    // popup() returns at once, unlike exec(), so the waiting seen below is the pump's own.
    menu.popup(QPoint(10, 10));
    QVERIFY(QApplication::activePopupWidget() == &menu);
    bool closedByTimer = false;
    // The menu is the timer's context object: if a check ends the test early, destroying the menu
    // cancels the callback, which refers to locals of this slot.
    QTimer::singleShot(50, &menu, [&] {
      closedByTimer = true;
      menu.close();
    });
    pump.PumpEvents();
    QVERIFY(closedByTimer);
    QVERIFY(!menu.isVisible());
  }

  // The button to press is stored as an int and cast back to the Qt enum where it is clicked. The
  // two question rows differ in the button alone, which shows that the answer follows the click
  // and not the kind of box.
  void messageBoxesShowWhatTheyAreGiven_data() {
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<int>("press");  // the QMessageBox button to press
    QTest::addColumn<QMessageBox::Icon>("shownIcon");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("warning ok") << MessageIcon::Warning << MessageButtons::Ok << int(QMessageBox::Ok)
                                << QMessageBox::Warning << MessageAnswer::Ok;
    QTest::newRow("information ok") << MessageIcon::Information << MessageButtons::Ok
                                    << int(QMessageBox::Ok) << QMessageBox::Information << MessageAnswer::Ok;
    QTest::newRow("question yes") << MessageIcon::Question << MessageButtons::YesNo << int(QMessageBox::Yes)
                                  << QMessageBox::Question << MessageAnswer::Yes;
    QTest::newRow("question no") << MessageIcon::Question << MessageButtons::YesNo << int(QMessageBox::No)
                                 << QMessageBox::Question << MessageAnswer::No;
  }
  void messageBoxesShowWhatTheyAreGiven() {
    QFETCH(MessageIcon, icon);
    QFETCH(MessageButtons, buttons);
    QFETCH(int, press);
    QFETCH(QMessageBox::Icon, shownIcon);
    QFETCH(MessageAnswer, answer);
    QString title;
    QString text;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons seenButtons;
    QString buttonTexts;
    // The widget is gone once ShowMessage returns, so everything to be compared is copied out
    // while the box is open. The click comes last because it closes the box.
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      title = box->windowTitle();
      text = box->text();
      seenIcon = box->icon();
      seenButtons = box->standardButtons();
      buttonTexts = StandardButtonTexts(box);
      box->button(static_cast<QMessageBox::StandardButton>(press))->click();
    });
    QtModalBoxes boxes;
    // The text holds a Windows line end on purpose: "\r\n" goes in and the box is expected to show
    // "\n". The half-width title checks that UTF-8 text arrives unchanged.
    const MessageAnswer given = boxes.ShowMessage(icon, "ｴﾗｰ", "SendKeys に失敗しました。\r\nString = a", buttons);
    QCOMPARE(given, answer);
    QCOMPARE(title, QStringLiteral("ｴﾗｰ"));
    QCOMPARE(text, QStringLiteral("SendKeys に失敗しました。\nString = a"));
    QCOMPARE(seenIcon, shownIcon);
    QCOMPARE(seenButtons, buttons == MessageButtons::Ok
                              ? QMessageBox::StandardButtons(QMessageBox::Ok)
                              : QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    // The button order is part of the check, since the texts come back as one string joined by
    // spaces; the letter after the ampersand is the button's access key.
    QCOMPARE(buttonTexts,
             buttons == MessageButtons::Ok ? QStringLiteral("OK") : QStringLiteral("はい(&Y) いいえ(&N)"));
  }

  // The buttons' texts come through the translation system: a catalogue for
  // another language names them in it.
  void boxButtonsAreTranslatable() {
    // A catalogue in code instead of a .qm file. It answers for the box texts and leaves other
    // strings to the next translator or the source text.
    struct English : QTranslator {
      // With no catalogue loaded the base class reports itself empty, and Qt does not count an
      // empty translator as installed successfully.
      bool isEmpty() const override { return false; }
      QString translate(const char* context, const char* source, const char*, int) const override {
        // The context is the qualified name of the class that asks for the text. Returning a null
        // string means "no translation here", so texts of other classes stay as they are.
        if (QLatin1String(context) != QLatin1String("brellix::QtModalBoxes")) return {};
        const QString japanese = QString::fromUtf8(source);
        if (japanese == QStringLiteral("はい(&Y)")) return QStringLiteral("&Yes");
        if (japanese == QStringLiteral("いいえ(&N)")) return QStringLiteral("&No");
        if (japanese == QStringLiteral("ｷｬﾝｾﾙ")) return QStringLiteral("Cancel");
        return {};
      }
    } english;
    QCoreApplication::installTranslator(&english);
    QtModalBoxes boxes;
    QString question;
    // This callback reads the texts and presses nothing; closing the box is left to the helper,
    // which the next test checks.
    WhenModalOpens([&](QWidget* modal) { question = StandardButtonTexts(modal); });
    boxes.ShowMessage(MessageIcon::Question, "検索", "もう一度?", MessageButtons::YesNo);
    QString input;
    WhenModalOpens([&](QWidget* modal) { input = StandardButtonTexts(modal); });
    boxes.AskText("検索するﾃｷｽﾄ", "検索", "");
    // Later slots compare the Japanese texts, so the catalogue is taken out before the
    // comparisons, either of which may end this slot early.
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(question, QStringLiteral("&Yes &No"));
    QCOMPARE(input, QStringLiteral("OK Cancel"));
  }

  // A callback that returns early, as a failing check inside it does, still
  // leaves the box closed, so the call that opened it returns.
  void aBoxLeftOpenByTheCallbackIsClosed_data() {
    QTest::addColumn<bool>("textBox");
    QTest::newRow("message box") << false;
    QTest::newRow("text box") << true;
  }
  // Both calls have to come back with their Escape answer. The text box was offered "･-" and yet
  // returns an empty string, so closing it is not taken as accepting the default; the question
  // returns No.
  void aBoxLeftOpenByTheCallbackIsClosed() {
    QFETCH(bool, textBox);
    bool opened = false;
    WhenModalOpens([&](QWidget*) { opened = true; });
    QtModalBoxes boxes;
    if (textBox) {
      QCOMPARE(boxes.AskText("検索するﾃｷｽﾄ", "検索", "･-"), std::string());
    } else {
      QCOMPARE(boxes.ShowMessage(MessageIcon::Question, "Brellix", "保存しますか?", MessageButtons::YesNo),
               MessageAnswer::No);
    }
    // Shows that a box really opened; without it, a call that returned at once with the same
    // answer would pass too.
    QVERIFY(opened);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // Both rows type the same "abc", so the result depends on accept or reject alone. The cancelled
  // row expects an empty string, neither the typed text nor the offered default.
  void textBoxReturnsTheAnswerOrNothingWhenCancelled_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("accepted") << true << "abc" << "abc";
    QTest::newRow("cancelled") << false << "abc" << "";
  }
  void textBoxReturnsTheAnswerOrNothingWhenCancelled() {
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QString title;
    QString prompt;
    QString offered;
    QString buttonTexts;
    WhenModalOpens([&](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      QVERIFY(dialog != nullptr);
      buttonTexts = StandardButtonTexts(dialog);
      title = dialog->windowTitle();
      prompt = dialog->labelText();
      // Read before the typed text replaces it, otherwise the offered default could not be
      // checked.
      offered = dialog->textValue();
      dialog->setTextValue(typed);
      if (accept) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    QtModalBoxes boxes;
    // The prompt takes the same line-end conversion as the message text: "\r\n" in, "\n" shown.
    const std::string given = boxes.AskText("検索するﾃｷｽﾄ\r\n2行目", "検索", "･-");
    QCOMPARE(QString::fromStdString(given), answer);
    QCOMPARE(title, QStringLiteral("検索"));
    QCOMPARE(prompt, QStringLiteral("検索するﾃｷｽﾄ\n2行目"));
    QCOMPARE(offered, QStringLiteral("･-"));
    QCOMPARE(buttonTexts, QStringLiteral("OK ｷｬﾝｾﾙ"));
  }

  // Each found row also names a phrase of the other topic that must be absent, so returning the
  // whole document would fail. The rows without a topic leave both phrases empty, as the test
  // stops before it uses them.
  void helpTopicIsCutFromTheDocument_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("contains");
    QTest::addColumn<QString>("lacks");
    QTest::newRow("first") << 1 << true << "first topic" << "tenth topic";
    QTest::newRow("tenth") << 10 << true << "tenth topic" << "first topic";
    QTest::newRow("missing") << 4 << false << "" << "";
    QTest::newRow("prefix of another") << 0 << false << "" << "";
  }
  void helpTopicIsCutFromTheDocument() {
    QFETCH(int, context);
    QFETCH(bool, found);
    QFETCH(QString, contains);
    QFETCH(QString, lacks);
    const std::optional<QString> topic = HelpTopicHtml(QString::fromUtf8(kTwoTopics), context);
    QCOMPARE(topic.has_value(), found);
    // The topic is an empty optional in these rows, so the dereferences below must not be reached.
    if (!found) return;
    QVERIFY(topic->contains(contains));
    QVERIFY(!topic->contains(lacks));
    QVERIFY(topic->contains(QStringLiteral("#123456")));  // the document's style sheet comes along
  }

  // Takes one viewer through a found topic, a second one, a link, a missing topic and a missing
  // file. The order matters: the same window is read after each step, so text left over from the
  // step before would show.
  void viewerShowsTheTopicOrANotice() {
    QTemporaryDir folder;
    const QString helpFile = folder.filePath(QStringLiteral("wendix.hlp"));
    QFile file(helpFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kTwoTopics);
    // Closing writes out the buffered text, which the viewer needs because it opens the file by
    // its path.
    file.close();

    QtHelpViewer viewer;
    // The window is made by the first request, not by the constructor, so there is nothing to show
    // or dispose of until help is asked for.
    QVERIFY(viewer.Window() == nullptr);
    viewer.ShowHelp(helpFile.toStdString(), kHelpContextCommand, 10);
    QTextBrowser* window = viewer.Window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QVERIFY(window->toPlainText().contains(QStringLiteral("tenth topic")));
    QVERIFY(!window->toPlainText().contains(QStringLiteral("first topic")));

    viewer.ShowHelp(helpFile.toStdString(), kHelpContextCommand, 1);
    QCOMPARE(viewer.Window(), window);  // one viewer window, reused
    QVERIFY(window->toPlainText().contains(QStringLiteral("first topic")));
    // Stands in for a click on the link in topic 1. The fragment "#context-10" has to be taken as
    // a request for topic 10 of the same file.
    emit window->anchorClicked(QUrl(QStringLiteral("#context-10")));
    QVERIFY(window->toPlainText().contains(QStringLiteral("tenth topic")));

    // The file has topics 1 and 10, so 12 brings up a notice that names the number, in place of
    // the old topic.
    viewer.ShowHelp(helpFile.toStdString(), kHelpContextCommand, 12);
    QVERIFY(window->toPlainText().contains(QStringLiteral("ﾄﾋﾟｯｸ 12 がありません")));

    const QString absent = folder.filePath(QStringLiteral("absent.hlp"));
    viewer.ShowHelp(absent.toStdString(), kHelpContextCommand, 1);
    QVERIFY(window->toPlainText().contains(QStringLiteral("見つかりません")));
    QVERIFY(window->toPlainText().contains(absent));
  }

  // The file does not exist, which is enough here: the viewer opens its window for the notice as
  // well.
  void escapeClosesTheViewer() {
    QtHelpViewer viewer;
    viewer.ShowHelp("/nonexistent/wendix.hlp", kHelpContextCommand, 1);
    QTextBrowser* window = viewer.Window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_A);
    QVERIFY(window->isVisible());  // another key leaves it open
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    // The pointer taken before Escape is used again below, so closing has to hide the window and
    // not delete it.
    viewer.ShowHelp("/nonexistent/wendix.hlp", kHelpContextCommand, 1);
    QVERIFY(window->isVisible());  // and the next request shows it again
  }

  // A failed send's message: the user's window keeps the focus, and the message goes by itself.
  void passingMessageTakesNoFocusAndGoesByItself() {
    RecordingDesktopNotifications desktop(true);
    // A lifetime of 300 ms keeps the test short while leaving time for the checks made before the
    // message goes.
    QtPassingMessages messages(&desktop, std::chrono::milliseconds(300));
    messages.Show("ｴﾗｰ", "SendKeys に失敗しました。\r\nString = a\r\nno focused window");
    QWidget* window = messages.Window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    // The two flags go together: the first keeps keyboard focus away from the message, the second
    // lets mouse input pass through to whatever lies beneath.
    QVERIFY(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("passingMessageText"))->text(),
             QStringLiteral("SendKeys に失敗しました。\nString = a\nno focused window"));
    // The desktop notification is handed the text with its "\r\n" line ends as given; the
    // conversion to "\n" concerns the label in the window.
    QCOMPARE(desktop.notified(), (std::vector<RecordedMessage>{
                                     {"ｴﾗｰ", "SendKeys に失敗しました。\r\nString = a\r\nno focused window"}}));
    // The offscreen platform activates every window it shows, so this asks the desktop
    // not to; the end-to-end test on X11 sees the focus stay.
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // Runs the event loop until the window is hidden. The 3000 ms are an upper limit, ten times
    // the lifetime, so a slow machine does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 3000);

    // Shown again, and taken away before its time.
    messages.Show("ｴﾗｰ", "x");
    QVERIFY(window->isVisible());
    // No events are handled between Show and this call, so the lifetime timer cannot have fired:
    // the hiding is the work of Dismiss and takes effect before it returns.
    messages.Dismiss();
    QVERIFY(!window->isVisible());
  }

  // A desktop with surfaces of its own for notes gets the window's picture and
  // the window stays hidden; one without gets the window marked before every
  // showing (a window manager drops a withdrawn window's states), and shown.
  void passingNoteGoesWhereTheDesktopShowsIt_data() {
    QTest::addColumn<bool>("showsPictures");
    QTest::newRow("layer shell") << true;
    QTest::newRow("window marked") << false;
  }
  void passingNoteGoesWhereTheDesktopShowsIt() {
    QFETCH(bool, showsPictures);
    RecordingNoteDesktop note(showsPictures);
    // With a lifetime of a minute the message cannot go by itself during the checks, so a hidden
    // window means that the note desktop took it or that Dismiss was called.
    QtPassingMessages messages(nullptr, std::chrono::milliseconds(60000), &note);
    // The second round catches work done for the first showing alone. After it two pictures are
    // expected in both rows, and two marks when the window itself is shown but none when the
    // desktop shows pictures.
    for (int showing = 1; showing <= 2; ++showing) {
      messages.Show("ｴﾗｰ", "SendKeys に失敗しました。\r\nString = a");
      QWidget* window = messages.Window();
      QCOMPARE(window->isVisible(), !showsPictures);
      QCOMPARE(note.showing(), showsPictures);
      QCOMPARE(note.pictures().size(), static_cast<std::size_t>(showing));
      const NotePicture& picture = note.pictures().back();
      // The picture's scale is a whole number, rounded up from the window's ratio: 1.5 gives 2, so
      // the picture has at least as many pixels as the screen uses.
      QCOMPARE(picture.scale, static_cast<int>(std::ceil(window->devicePixelRatioF())));
      // The whole window, its text unclipped, drawn: not one colour.
      const QSize pixels = window->size() * picture.scale;
      // For example, a window of 200 by 50 at scale 2 needs a picture of 400 by 100, which makes
      // 40000 entries in the next check: one per pixel, with no padding at the row ends.
      QCOMPARE(QSize(picture.width, picture.height), pixels);
      QCOMPARE(picture.pixels.size(), static_cast<std::size_t>(pixels.width() * pixels.height()));
      QVERIFY(std::any_of(picture.pixels.begin(), picture.pixels.end(),
                          [&](std::uint32_t pixel) { return pixel != picture.pixels.front(); }));
      const QLabel* text = window->findChild<QLabel*>(QStringLiteral("passingMessageText"));
      // Two ways of clipping are ruled out: a label reaching past the window's right edge, and a
      // label narrower than its text asks for.
      QVERIFY(text->geometry().right() < window->width());
      QVERIFY(text->width() >= text->sizeHint().width());
      QCOMPARE(note.marked().size(), showsPictures ? 0U : static_cast<std::size_t>(showing));
      // The mark has to name the native window now on screen, so its id is compared and not just
      // the number of marks.
      if (!showsPictures) QCOMPARE(note.marked().back(), static_cast<std::uintptr_t>(window->winId()));
      // One call ends the showing on either route, hiding the window or taking the picture away,
      // and leaves the next round a clean start.
      messages.Dismiss();
      QVERIFY(!window->isVisible());
      QVERIFY(!note.showing());
    }
  }

  // Trigger and Context are Qt's reasons for a plain click and for a request for the context menu.
  // The two zero rows make sure that other presses reach neither handler.
  void trayPressesReachTheirHandlers_data() {
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::newRow("left press") << QSystemTrayIcon::Trigger << 1 << 0;
    QTest::newRow("right press") << QSystemTrayIcon::Context << 0 << 1;
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << 0 << 0;
    QTest::newRow("middle button") << QSystemTrayIcon::MiddleClick << 0 << 0;
  }
  void trayPressesReachTheirHandlers() {
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(int, left);
    QFETCH(int, right);
    QtNotificationIcon tray;
    int lefts = 0;
    int rights = 0;
    tray.OnLeftPress([&] { ++lefts; });
    tray.OnRightPress([&] { ++rights; });
    // Found as a child of the adapter, which lets the test send the press itself without a real
    // notification area.
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    QVERIFY(icon != nullptr);
    emit icon->activated(reason);
    QCOMPARE(lefts + rights, 0);  // handled after the press is delivered, never inside it
    // The handlers were put off to the event loop, so they need this turn before they can be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(lefts, left);
    QCOMPARE(rights, right);
  }

  // At any scale factor (the test runs again at QT_SCALE_FACTOR=2) the viewer fits
  // into the screen's available area.
  void viewerFitsTheScreensAvailableArea() {
    QtHelpViewer viewer;
    viewer.ShowHelp("/nonexistent/wendix.hlp", kHelpContextCommand, 1);
    // The screen is taken from the window itself, as there may be several. geometry() leaves out
    // the window frame, so it is the inner area that is compared.
    const QRect area = viewer.Window()->screen()->availableGeometry();
    QVERIFY2(area.contains(viewer.Window()->geometry()),
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(viewer.Window()->width()).arg(viewer.Window()->height())
                            .arg(area.width()).arg(area.height())));
  }

  // The program ends behind its boxes: each open one returns as its Escape key
  // would have it, the box within a box first, and the outer one after it.
  void boxesAnsweredForTheEndReturnAsEscapeWould() {
    QtModalBoxes boxes;
    // Starts as Yes, the opposite of what is expected, so No can only have come from the inner
    // box.
    MessageAnswer inner = MessageAnswer::Yes;
    bool bothClosed = false;
    // The boxes are nested by their calls: AskText opens the outer one, whose callback arms a
    // second wait and blocks in ShowMessage, and the innermost callback then answers both.
    // ShowMessage has to return before AskText can, which gives the order inner first, outer
    // after.
    WhenModalOpens([&](QWidget* outerBox) {
      WhenModalOpens([&, outerBox](QWidget* innerBox) {
        // The outer box is an input dialog, so this check tells whether the callback was given the
        // box within it.
        QVERIFY(qobject_cast<QMessageBox*>(innerBox) != nullptr);
        boxes.AnswerOpenBoxes();
        // Read straight after the call and inside the innermost event loop, so both boxes have to
        // be hidden before either of the blocked calls returns.
        bothClosed = !innerBox->isVisible() && !outerBox->isVisible();
      });
      inner = boxes.ShowMessage(MessageIcon::Question, "Brellix", "?", MessageButtons::YesNo);
    });
    const std::string asked = boxes.AskText("prompt", "title", "default");
    QVERIFY(bothClosed);
    QCOMPARE(inner, MessageAnswer::No);
    QCOMPARE(asked, std::string());

    bool closed = false;
    WhenModalOpens([&](QWidget* box) {
      boxes.AnswerOpenBoxes();
      closed = !box->isVisible();
    });
    // A box with a single OK button has no negative answer, so Escape, and with it the program's
    // end, gives Ok here where the question gave No.
    QCOMPARE(boxes.ShowMessage(MessageIcon::Warning, "Brellix", "!", MessageButtons::Ok), MessageAnswer::Ok);
    QVERIFY(closed);
  }

  // Instances on one display must get the same key, and different displays different ones. ":3",
  // ":3.1" and "unix:3" all give x11-3, since neither the screen nor the local prefix counts.
  // "host.example:10.0" loses its ".0" and has the dot in its host replaced, giving
  // x11-host_example_10.
  void sessionKeysNameOneDisplayEach_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("key");
    QTest::newRow("local") << ":3" << "x11-3";
    QTest::newRow("a screen of it") << ":3.1" << "x11-3";
    QTest::newRow("unix socket") << "unix:3" << "x11-3";
    QTest::newRow("another display") << ":12" << "x11-12";
    QTest::newRow("remote") << "host.example:10.0" << "x11-host_example_10";
    QTest::newRow("odd characters") << "/tmp/a b:4" << "x11-_tmp_a_b_4";
  }
  void sessionKeysNameOneDisplayEach() {
    QFETCH(QString, display);
    QFETCH(QString, key);
    QCOMPARE(QString::fromStdString(X11SessionKey(display.toStdString())), key);
  }

  // An empty display stands for wayland-0, and a path counts by its last part, so
  // "/run/user/1000/wayland-2" gives wayland-wayland-2. Characters unfit for the key become
  // underscores, as with the space and the dot in "my display.1".
  void waylandSessionKeysNameOneDisplayEach_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("key");
    QTest::newRow("socket name") << "wayland-1" << "wayland-wayland-1";
    QTest::newRow("default") << "" << "wayland-wayland-0";
    QTest::newRow("absolute path") << "/run/user/1000/wayland-2" << "wayland-wayland-2";
    QTest::newRow("odd characters") << "my display.1" << "wayland-my_display_1";
  }
  void waylandSessionKeysNameOneDisplayEach() {
    QFETCH(QString, display);
    QFETCH(QString, key);
    QCOMPARE(QString::fromStdString(WaylandSessionKey(display.toStdString())), key);
  }

  void aSecondClaimAsksTheFirstToComeForward() {
    QTemporaryDir folder;
    QtSingleInstance first(folder.path(), "x11-7");
    QCOMPARE(first.Claim(), QtSingleInstance::Outcome::First);
    // The spy is connected before the second claim, so a request cannot slip by unseen.
    QSignalSpy asked(&first, &QtSingleInstance::activationRequested);

    QtSingleInstance second(folder.path(), "x11-7");
    QCOMPARE(second.Claim(), QtSingleInstance::Outcome::AnotherRuns);
    // Both instances live in this one thread, so the first gets to handle the request when wait()
    // runs the event loop. A signal sent before wait() began would not satisfy it.
    QVERIFY(asked.wait(2000));
    QCOMPARE(asked.count(), 1);

    // The same folder with another key: the claim is per display, so the lock for x11-7 does not
    // stand in its way.
    QtSingleInstance otherDisplay(folder.path(), "x11-8");
    QCOMPARE(otherDisplay.Claim(), QtSingleInstance::Outcome::First);
  }

  // The lock and the socket of a run that crashed: the pid in the lock is gone.
  void aStaleLockAndSocketDoNotBlockTheNextStart() {
    QTemporaryDir folder;
    // Used for its paths at first. Constructing it takes no lock, or the child below could not
    // take the one at the same path; the claim comes at the end.
    QtSingleInstance probe(folder.path(), "x11-9");
    // The lock file records the pid of the process that took it, so it takes a real second
    // process, gone by the time of the claim, to leave a stale one.
    const pid_t crashedRun = fork();
    QVERIFY(crashedRun >= 0);
    if (crashedRun == 0) {
      QLockFile lock(probe.LockPath());
      // _exit runs no destructors, so QLockFile cannot remove its file. The exit code tells the
      // parent whether the lock was taken at all.
      _exit(lock.tryLock(0) ? 0 : 1);  // gone without unlocking, as a crashed run
    }
    int status = -1;
    // Waiting also reaps the child. Until then its pid would still exist as a zombie, and the lock
    // would look held by a living process.
    QCOMPARE(waitpid(crashedRun, &status, 0), crashedRun);
    QCOMPARE(status, 0);
    QVERIFY(QFile::exists(probe.LockPath()));
    QLocalServer crashed;
    QVERIFY(crashed.listen(probe.ServerPath()));
    crashed.close();  // the socket file stays, as after a crash
    QCOMPARE(probe.Claim(), QtSingleInstance::Outcome::First);
  }

  void aLockHeldByAProgramThatDoesNotAnswerIsReported() {
    QTemporaryDir folder;
    // The name has to be the one the instance derives from the key x11-5; under another name the
    // lock would not be in its way and the claim would come out as First.
    QLockFile held(folder.filePath(QStringLiteral("brellix-x11-5.lock")));
    QVERIFY(held.tryLock(0));
    // The lock's holder is this very process, alive but with no server listening, so the claim can
    // only wait. The third argument keeps that wait at 300 ms.
    QtSingleInstance late(folder.path(), "x11-5", std::chrono::milliseconds(300));
    QCOMPARE(late.Claim(), QtSingleInstance::Outcome::NoAnswer);
  }

  // Without a runtime folder of the user's own, the lock goes into the user's
  // cache folder; the shared temporary folder's brellix-<uid>, which any user may
  // make first, is not used, even when it is there.
  void withoutARuntimeFolderTheLockGoesIntoTheUsersOwnCacheFolder_data() {
    // The rows remove the places one by one. With XDG_CACHE_HOME set, HOME is missing on purpose,
    // to show that it is not needed then; in the last two rows no place is left and the answer is
    // an empty path.
    QTest::addColumn<bool>("runtimeOfAnother");
    QTest::addColumn<bool>("cacheVariable");
    QTest::addColumn<QString>("homeIs");  // what HOME names: a folder, a file or nothing
    QTest::newRow("no runtime folder") << false << false << "folder";
    QTest::newRow("runtime folder of another user") << true << false << "folder";
    QTest::newRow("XDG_CACHE_HOME") << false << true << "missing";
    QTest::newRow("home a file: no cache folder can be made") << false << false << "file";
    QTest::newRow("home missing: not made") << false << false << "missing";
  }
  void withoutARuntimeFolderTheLockGoesIntoTheUsersOwnCacheFolder() {
    QFETCH(bool, runtimeOfAnother);
    QFETCH(bool, cacheVariable);
    QFETCH(QString, homeIs);
    NEEDS_ROOT_TO_MAKE_FOLDERS_OF_ANOTHER_USER();
    QTemporaryDir scratch;
    // TMPDIR will point at the scratch folder, so this is exactly the brellix-<uid> that another
    // user could have made there first.
    const QString taken = scratch.filePath(QStringLiteral("brellix-%1").arg(::geteuid()));
    QVERIFY(QDir().mkdir(taken));
    // The mode is set on its own because mkdir is subject to the umask, which would take away the
    // write permission for others.
    QCOMPARE(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
    QCOMPARE(::chown(QFile::encodeName(taken).constData(), kNobody, kNobody), 0);
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime));
    // The mode is the one a private runtime folder should have, so its owner is the one thing that
    // can rule it out.
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    QCOMPARE(::chown(QFile::encodeName(runtime).constData(), kNobody, kNobody), 0);
    const QString home = scratch.filePath(QStringLiteral("home"));
    if (homeIs == QLatin1String("file")) {
      // Opening for writing creates an empty file, and leaving the block closes it, so HOME names
      // something under which no folder can be made.
      QFile file(home);
      QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (homeIs == QLatin1String("folder")) {
      QVERIFY(QDir().mkdir(home));
    }
    // Just a path: the folder is not made here, so InstanceFolder has to create it along with the
    // levels below.
    const QString cache = scratch.filePath(QStringLiteral("cache"));

    // Set after the scratch folder exists, so that folder was made in the real temporary place.
    // Being declared later, the variables are also restored before the scratch folder is removed.
    const ScopedVariable tmpdir("TMPDIR", QFile::encodeName(scratch.path()));
    const ScopedVariable xdgRuntime("XDG_RUNTIME_DIR",
                                    runtimeOfAnother ? std::optional(QFile::encodeName(runtime)) : std::nullopt);
    const ScopedVariable xdgCache("XDG_CACHE_HOME",
                                  cacheVariable ? std::optional(QFile::encodeName(cache)) : std::nullopt);
    const ScopedVariable homeVariable("HOME", QFile::encodeName(home));
    const QString folder = InstanceFolder();

    // Checked for each row, ahead of the early return: even when no other place is left, nothing
    // may be put into the folder in the temporary place.
    QVERIFY(QDir(taken).isEmpty());
    if (homeIs != QLatin1String("folder") && !cacheVariable) {
      QCOMPARE(folder, QString());
      // A missing HOME must still be missing and a file still a file: the search for a place does
      // not make the home folder itself.
      QCOMPARE(QFileInfo(home).isDir(), false);
      return;
    }
    QCOMPARE(folder, (cacheVariable ? cache : home + QStringLiteral("/.cache")) + QStringLiteral("/brellix/instance-") +
                         HostPart());
    struct stat info {};
    // lstat looks at the last entry itself, so a link put in the folder's place would be described
    // as a link and not as the folder it leads to.
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());
    // The mask keeps the permission bits with set-id and sticky and drops the file type, so the
    // folder must be open to its owner and to no one else.
    QCOMPARE(info.st_mode & 07777, 0700U);
    QtSingleInstance first(folder, "x11-3");
    QCOMPARE(first.Claim(), QtSingleInstance::Outcome::First);
    QtSingleInstance second(folder, "x11-3");
    QCOMPARE(second.Claim(), QtSingleInstance::Outcome::AnotherRuns);
  }

  // Where another user could move a folder on the way (rename it, or make it
  // first), a second start could find a folder of its own and run beside the
  // first: such a folder is not used, and the guard falls back to the next
  // place, ~/.cache, or to none. A sticky folder (as /tmp) and a link to a folder
  // of the user's own are safe.
  void theGuardsFolderIsOneNoOtherUserCanMove_data() {
    // The layout words choose the folders made below, and the second column says which place must
    // win. "home" is expected where the first place is refused and "none" where ~/.cache is
    // refused as well.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("used");  // "runtime", "cache", "home" (~/.cache) or "none"
    QTest::newRow("runtime folder of the user's own") << "runtime" << "runtime";
    QTest::newRow("runtime folder in a folder others may write to") << "runtime in shared" << "home";
    QTest::newRow("cache folder of the user's own") << "cache" << "cache";
    QTest::newRow("cache folder in a sticky folder others may write to") << "cache in sticky" << "cache";
    QTest::newRow("cache folder in a folder others may write to") << "cache in shared" << "home";
    QTest::newRow("instance folder made first by another user") << "instance of another" << "home";
    QTest::newRow("brellix folder of the user's own, open to others") << "brellix open" << "home";
    QTest::newRow("~/.cache a link to a folder of the user's own") << "home cache link" << "home";
    QTest::newRow("~/.cache a link into a folder others may write to") << "home cache link to shared" << "none";
  }
  void theGuardsFolderIsOneNoOtherUserCanMove() {
    QFETCH(QString, layout);
    QFETCH(QString, used);
    NEEDS_ROOT_TO_MAKE_FOLDERS_OF_ANOTHER_USER();
    QTemporaryDir scratch;
    // Makes a folder, with any parents, and sets mode and owner explicitly, because mkpath leaves
    // them to the umask and the running user. A folder that exists already is given the new mode
    // and owner. An empty string comes back if the owner cannot be set.
    const auto folder = [&](const QString& name, mode_t mode, uid_t owner = ::geteuid()) {
      const QString path = scratch.filePath(name);
      QDir().mkpath(path);
      ::chmod(QFile::encodeName(path).constData(), mode);
      if (::chown(QFile::encodeName(path).constData(), owner, owner) != 0) return QString();
      return path;
    };
    // Writable by others, not sticky: anyone may rename what is in it.
    const QString shared = folder(QStringLiteral("shared"), 0777);
    // With the sticky bit, an entry can be renamed or removed by its owner, the folder's owner or
    // root, so others may write here and still not move the cache folder.
    const QString sticky = folder(QStringLiteral("sticky"), 01777);
    const QString home = folder(QStringLiteral("home"), 0755);
    const QString instance = QStringLiteral("/brellix/instance-") + HostPart();
    QString runtime;
    QString cache;
    if (layout == QLatin1String("runtime")) runtime = folder(QStringLiteral("run"), 0700);
    // The folder itself is private and the user's own; its parent is what rules it out, as others
    // could rename it there.
    if (layout == QLatin1String("runtime in shared")) runtime = folder(QStringLiteral("shared/run"), 0700);
    if (layout == QLatin1String("cache")) cache = scratch.filePath(QStringLiteral("cache"));
    if (layout == QLatin1String("cache in sticky")) cache = sticky + QStringLiteral("/cache");
    if (layout == QLatin1String("cache in shared")) cache = shared + QStringLiteral("/cache");
    if (layout == QLatin1String("instance of another")) {
      cache = folder(QStringLiteral("cache"), 0777);  // so that another user could make the rest
      // Each level is made by its own call, from the top down. Parents made by mkpath alone would
      // belong to the running user, not to the other one.
      folder(QStringLiteral("cache/brellix"), 0777, kNobody);
      folder(QStringLiteral("cache") + instance, 0777, kNobody);
    }
    if (layout == QLatin1String("brellix open")) {
      cache = folder(QStringLiteral("cache"), 0700);
      // The user owns this folder, but others may write to it and so could move the instance
      // folder inside. It is expected to be passed over for ~/.cache.
      folder(QStringLiteral("cache/brellix"), 0777);
    }
    if (layout.startsWith(QLatin1String("home cache link"))) {
      // The layout's last word picks the target. The one under the shared folder is not made, so
      // the link leads to a place that does not exist yet and that others could fill first.
      const QString target = layout.endsWith(QLatin1String("shared")) ? shared + QStringLiteral("/c")
                                                                      : folder(QStringLiteral("real-cache"), 0700);
      QVERIFY(QFile::link(target, home + QStringLiteral("/.cache")));
    }

    // An empty path unsets the variable instead of setting it to nothing, so the values of the
    // session running the tests do not leak in.
    const ScopedVariable xdgRuntime("XDG_RUNTIME_DIR",
                                    runtime.isEmpty() ? std::nullopt : std::optional(QFile::encodeName(runtime)));
    const ScopedVariable xdgCache("XDG_CACHE_HOME",
                                  cache.isEmpty() ? std::nullopt : std::optional(QFile::encodeName(cache)));
    const ScopedVariable homeVariable("HOME", QFile::encodeName(home));
    const QString chosen = InstanceFolder();

    // The runtime folder is used as it stands, while a cache folder gets the brellix and per-host
    // levels below it. In the link row the expected path is the one through ~/.cache, not the
    // resolved target.
    const QString expected = used == QLatin1String("runtime") ? runtime
                             : used == QLatin1String("cache") ? cache + instance
                             : used == QLatin1String("home")  ? home + QStringLiteral("/.cache") + instance
                                                              : QString();
    QCOMPARE(chosen, expected);
    // Nothing is made where another user could move it.
    QVERIFY(!QFileInfo::exists(shared + QStringLiteral("/cache")));
    QVERIFY(!QFileInfo::exists(shared + QStringLiteral("/c/brellix")));
    if (layout == QLatin1String("instance of another")) {
      // The other user's folder has the right name and lets everyone write, so an empty folder
      // shows that it was refused and not merely unused for lack of access.
      QVERIFY(QDir(scratch.filePath(QStringLiteral("cache") + instance)).isEmpty());
    }
    if (chosen.isEmpty()) return;
    // The chosen folder has to work as well as be the right one: two claims with one key in it
    // must see each other.
    QtSingleInstance first(chosen, "x11-3");
    QCOMPARE(first.Claim(), QtSingleInstance::Outcome::First);
    QtSingleInstance second(chosen, "x11-3");
    QCOMPARE(second.Claim(), QtSingleInstance::Outcome::AnotherRuns);
  }

  // Last of all: the end request, once raised, stays raised for the process.
  // A box asked for while the program ends is shown to no one and returns as
  // Escape would have it.
  void aBoxAskedOnceTheEndIsRequestedReturnsAtOnce() {
    RaiseEndRequest();
    QtModalBoxes boxes;
    bool shown = false;
    // A way out as well as a probe. If a box does open, its event loop runs this callback, which
    // notes the fact and rejects the box, so the test fails on the flag instead of hanging.
    const auto closeAnyBox = [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        shown = true;
        dialog->reject();
      }
    };
    QTimer::singleShot(0, closeAnyBox);
    QCOMPARE(boxes.ShowMessage(MessageIcon::Question, "Brellix", "?", MessageButtons::YesNo), MessageAnswer::No);
    // A single-shot timer serves once, so it is armed again before each call that might block.
    QTimer::singleShot(0, closeAnyBox);
    QCOMPARE(boxes.ShowMessage(MessageIcon::Warning, "Brellix", "!", MessageButtons::Ok), MessageAnswer::Ok);
    QTimer::singleShot(0, closeAnyBox);
    // The default is not returned: at the program's end the text box counts as cancelled, just as
    // when it is open and Escape is pressed.
    QCOMPARE(boxes.AskText("prompt", "title", "default"), std::string());
    QVERIFY(!shown);
  }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots. The class is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
