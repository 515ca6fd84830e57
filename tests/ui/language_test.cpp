// The windows in the program's two languages. In English (--language=en) every
// caption, menu item, tooltip and message is English; in either language every
// text fits the fixed place of its control, measured in the program's font at
// the scale the test runs at (ctest runs it at 1, 1.5 and 2).

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/key_sequence.h"
#include "engine/translation.h"
#include "main_window_rig.h"
#include "platform/qt/qt_language.h"
#include "platform/qt/qt_passing_messages.h"
#include "store/settings.h"
#include "ui/frm_add_code.h"
#include "ui/frm_option.h"
#include "ui/frm_keying.h"
#include "ui/frm_sound.h"
#include "ui/program_font.h"

using namespace brellix;

namespace {

// A character of Japanese script: kana, kanji, the full-width and half-width forms
// and the Japanese punctuation. The ton "･" is a sign, not a word.
bool IsJapanese(QChar c) {
  const char16_t u = c.unicode();
  if (u == 0xFF65) return false;
  return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

bool HasJapanese(const QString& text) { return std::any_of(text.begin(), text.end(), IsJapanese); }

// The text as a control shows it: "&&" is "&", any other "&" marks the access key.
QString Shown(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// The three windows, each with its facilities faked, as the user opens them.
struct Windows {
  MainWindowRig main;
  FakeFileSystem files;
  RecordingModalBoxes boxes;
  CustomCodeTable table{{"･-", "-･･･"}, {"a", "b"}};
  std::string searchTerm;
  std::unique_ptr<frmOption> options;
  std::unique_ptr<frmAddCode> addCode;
  std::unique_ptr<frmSound> sound;
  std::unique_ptr<frmKeying> keying;

  Windows() {
    options = std::make_unique<frmOption>(
        main.data, OptionDialogFacilities{{main.sampler, main.clock, main.clock, main.pump}, files, boxes, nullptr,
                                          [] { return std::string(); }});
    options->show();
    addCode = std::make_unique<frmAddCode>(table, searchTerm, AddCodeFacilities{files, boxes, nullptr});
    addCode->show();
    sound = std::make_unique<frmSound>(main.data, SoundDialogFacilities{files, boxes, nullptr});
    sound->show();
    keying = std::make_unique<frmKeying>(main.data, KeyingDialogFacilities{files, boxes});
    keying->show();
  }
  std::vector<QWidget*> All() const {
    return {main.window.get(), options.get(), addCode.get(), sound.get(), keying.get()};
  }
};

// Every text a window shows the user: its title, its controls' captions, texts and
// tooltips, its menus' items; "<name>: <text>" for each.
QStringList TextsOf(QWidget* window) {
  QStringList texts{window->objectName() + QStringLiteral(": ") + window->windowTitle()};
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* box = qobject_cast<QLineEdit*>(widget)) text = box->text();
    for (const QString& shown : {text, widget->toolTip()}) {
      if (!shown.isEmpty()) texts << widget->objectName() + QStringLiteral(": ") + shown;
    }
  }
  for (QAction* action : window->findChildren<QAction*>()) {
    if (!action->text().isEmpty()) texts << action->objectName() + QStringLiteral(": ") + action->text();
  }
  return texts;
}

// The room a control gives its text, in pixels across; 0 for a control whose text
// is not bound to its place (menus, lists, the boxes that scroll).
int RoomFor(QWidget* widget) {
  QStyleOptionButton option;
  option.initFrom(widget);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    option.text = button->text();
    return widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget).width();
  }
  if (qobject_cast<QRadioButton*>(widget) != nullptr) {
    return widget->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, widget).width();
  }
  if (qobject_cast<QCheckBox*>(widget) != nullptr) {
    return widget->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, widget).width();
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    // A frame's caption takes the width of its text; the frame's edge is its limit.
    if (label->objectName().endsWith(QStringLiteral("Caption"))) return label->parentWidget()->width() - label->x();
    return label->contentsRect().width();
  }
  if (auto* box = qobject_cast<QLineEdit*>(widget)) {
    constexpr int kLineEditMargins = 2 * 2;  // Qt's own margin on either side of the text
    const int frame = box->hasFrame() ? 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    return box->contentsRect().width() - kLineEditMargins - frame;
  }
  return 0;
}

QString ShownText(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->buddy() != nullptr ? Shown(label->text()) : label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return Shown(button->text());
  if (auto* box = qobject_cast<QLineEdit*>(widget)) return box->text();
  return {};
}

// The controls whose text does not fit across or down: "<name>: <text> needs <n> px, has <m>".
QStringList Clipped(QWidget* window) {
  QStringList clipped;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window) || qobject_cast<QMenuBar*>(widget) != nullptr) continue;
    const int room = RoomFor(widget);
    const QString text = ShownText(widget);
    if (room == 0 || text.isEmpty()) continue;
    const QFontMetrics metrics(widget->font());
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
      const int needed = metrics.horizontalAdvance(line);
      if (needed > room) {
        clipped << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(widget->objectName(), line).arg(needed).arg(room);
      }
    }
    if (metrics.height() * lines.size() > widget->height()) {
      clipped << QStringLiteral("%1: \"%2\" is taller than its place").arg(widget->objectName(), text);
    }
  }
  return clipped;
}

QStringList WithJapanese(const QStringList& texts) {
  QStringList found;
  for (const QString& text : texts) {
    if (HasJapanese(text)) found << text;
  }
  return found;
}

QStringList MessagesOf(const RecordingModalBoxes& boxes) {
  QStringList texts;
  for (const auto& message : boxes.messages()) {
    texts << QString::fromStdString(message.title) + QStringLiteral(": ") + QString::fromStdString(message.text);
  }
  for (const auto& request : boxes.textRequests()) {
    texts << QString::fromStdString(request.title) + QStringLiteral(": ") + QString::fromStdString(request.prompt);
  }
  return texts;
}

void Click(QWidget* window, const char* button) { FindIn<QPushButton>(window, QString::fromLatin1(button))->click(); }

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseProgramFont(); }
  void cleanup() { ChooseLanguage(Language::Japanese); }

  void englishCaptionsMenusAndTooltips() {
    QVERIFY(ChooseLanguage(Language::English));
    Windows windows;
    QStringList texts;
    for (QWidget* window : windows.All()) texts << TextsOf(window);
    QVERIFY2(WithJapanese(texts).isEmpty(), qPrintable(WithJapanese(texts).join(QStringLiteral("\n"))));
    // The help of the language.
    windows.main.window->Load();
    QVERIFY(windows.main.window->HelpFile().ends_with("/wendix.en.hlp"));
    // A few as the user reads them.
    for (const QString& expected :
         {QStringLiteral("Menu_Start: &Start Keying"), QStringLiteral("Help_Morse: Morse Code &List"),
          QStringLiteral("frmOption: Options"), QStringLiteral("Label1: &Click"),
          QStringLiteral("frmAddCode: Custom Codes"), QStringLiteral("cmdSound: &Feedback"),
          QStringLiteral("frmSound: Feedback"), QStringLiteral("cmdKeying: &Keying Mode"),
          QStringLiteral("frmKeying: Keying Mode"), QStringLiteral("optIambicB: Paddle (iambic &B)"), QStringLiteral("chkSidetone: &Sidetone while a key is down"), QStringLiteral("cmdFind: Right-click to search again.")}) {
      QVERIFY2(texts.contains(expected), qPrintable(expected));
    }
  }

  // The typed line in the window's tooltip and the icon's tip: the caption in the
  // language chosen, what was typed as it was typed.
  void typedLineInBothLanguages_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("Japanese") << static_cast<int>(Language::Japanese) << QStringLiteral("入力した文字: sあ{ENTER}");
    QTest::newRow("English") << static_cast<int>(Language::English) << QStringLiteral("Typed: sあ{ENTER}");
  }
  void typedLineInBothLanguages() {
    QFETCH(int, language);
    QFETCH(QString, tooltip);
    QVERIFY(ChooseLanguage(static_cast<Language>(language)));
    MainWindowRig rig;
    rig.data.extras.TypedLine = true;
    rig.data.customCodes = CustomCodeTable{{"･･--･-"}, {"あ~"}};
    rig.Trigger("Menu_Icon");
    rig.pump.onPump = [&](int turn) {
      if (turn == 1) rig.window->SetCodeCaption("･･･");
      if (turn == 30) rig.window->SetCodeCaption("･･--･-");
      if (turn == 60) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    QCOMPARE(rig.window->toolTip(), tooltip);
    QCOMPARE(QString::fromStdString(rig.tray.tip), QStringLiteral("Brellix\n") + tooltip);
  }

  void japaneseStaysTheDefault() {
    Windows windows;
    QCOMPARE(windows.main.Find<QAction>("Menu_Start")->text(), QStringLiteral("入力開始(&S)"));
    QCOMPARE(windows.options->windowTitle(), QStringLiteral("ｵﾌﾟｼｮﾝ"));
    windows.main.window->Load();
    QVERIFY(windows.main.window->HelpFile().ends_with("/wendix.hlp"));
  }

  void englishMessages() {
    QVERIFY(ChooseLanguage(Language::English));
    Windows windows;
    windows.main.Trigger("Help_Version");
    windows.main.tray.available = false;
    windows.main.Trigger("Menu_Icon");
    QWidget* dialog = windows.addCode.get();
    FindIn<QLineEdit>(dialog, QStringLiteral("txtCode"))->setText(QString(100, QLatin1Char('-')));
    Click(dialog, "cmdToo");                                          // the 101st sign
    FindIn<QLineEdit>(dialog, QStringLiteral("txtCode"))->setText(QStringLiteral("･-"));
    FindIn<QLineEdit>(dialog, QStringLiteral("txtChar"))->setText(QStringLiteral("x"));
    Click(dialog, "cmdAdd");                                          // a code in use
    FindIn<QLineEdit>(dialog, QStringLiteral("txtCode"))->setText(QStringLiteral("-"));
    FindIn<QLineEdit>(dialog, QStringLiteral("txtChar"))->setText(QStringLiteral("a—b"));
    Click(dialog, "cmdAdd");                                          // a text code page 932 lacks
    FindIn<QLineEdit>(dialog, QStringLiteral("txtChar"))->setText(QStringLiteral("{abc"));
    Click(dialog, "cmdAdd");                                          // a malformed text
    windows.boxes.QueueText("zzz");
    windows.boxes.QueueAnswer(MessageAnswer::Yes);
    QTest::mouseClick(FindIn<QPushButton>(dialog, QStringLiteral("cmdFind")), Qt::RightButton);  // search, end, none
    QListWidget* list = FindIn<QListWidget>(dialog, QStringLiteral("lstCode"));
    while (list->count() > 0) {
      list->setCurrentRow(0);
      Click(dialog, "cmdRemove");
    }
    QTest::mouseClick(FindIn<QPushButton>(dialog, QStringLiteral("cmdFind")), Qt::RightButton);  // an empty list
    // A save the file system refuses, with the reason it gives.
    windows.files.replaceFailure =
        BRELLIX_REASON("brellix::Reason", "ﾌｫﾙﾀﾞは読み取り専用です。\n%1").With(std::string("/opt/brellix/"));
    Click(windows.options.get(), "cmdOK");
    FindIn<QLineEdit>(dialog, QStringLiteral("txtCode"))->setText(QStringLiteral("-"));
    FindIn<QLineEdit>(dialog, QStringLiteral("txtChar"))->setText(QStringLiteral("t"));
    Click(dialog, "cmdAdd");
    Click(dialog, "cmdOK");

    QStringList shown = MessagesOf(windows.main.boxes) + MessagesOf(windows.boxes);
    QCOMPARE(shown.size(), 2 + 8 + 2);
    QVERIFY2(WithJapanese(shown).isEmpty(), qPrintable(WithJapanese(shown).join(QStringLiteral("\n"))));
    QVERIFY2(shown.contains(QStringLiteral("Cannot Add: This code is already in use.\r\nNumber : 1   Text : \"a\"")),
             qPrintable(shown.join(QStringLiteral("\n"))));
    QVERIFY2(shown.contains(QStringLiteral("Brellix: Version : 1.10.0013\r\nA tool to type text in Morse code")),
             qPrintable(shown.join(QStringLiteral("\n"))));
    for (const QString& expected :
         {QStringLiteral("Cannot Add: The keys in this text are not written correctly.\r\n"
                         "The \"{\" at character 1 is not closed."),
          QStringLiteral("Cannot Add: This text cannot be stored in the custom code file.\r\n"
                         "The text holds a character that cannot be stored: \"—\"."),
          QStringLiteral("Options: The settings could not be saved (wendix.dat).\nThe folder is read-only.\n/opt/brellix/\n"
                         "Nothing was changed: the settings and their files are as they were."),
          QStringLiteral("Custom Codes: The custom codes could not be saved.\nThe folder is read-only.\n/opt/brellix/")}) {
      QVERIFY2(shown.contains(expected), qPrintable(expected + QStringLiteral("\nnot in:\n") + shown.join('\n')));
    }
  }

  // The reasons of the layers below the windows, as the Qt layer shows them.
  void englishReasonsFromBelowTheWindows() {
    QVERIFY(ChooseLanguage(Language::English));
    QtPassingMessages messages;
    messages.Show(BRELLIX_REASON("brellix::Reason", "ｴﾗｰ"),
                  BRELLIX_REASON("brellix::Reason", "SendKeys に失敗しました。\r\nString = %1\r\n%2")
                      .With(std::string("{abc"))
                      .With(ParseKeySequence("{abc").error));
    QCOMPARE(FindIn<QLabel>(messages.Window(), QStringLiteral("passingMessageTitle"))->text(), QStringLiteral("Error"));
    QCOMPARE(FindIn<QLabel>(messages.Window(), QStringLiteral("passingMessageText"))->text(),
             QStringLiteral("The keys could not be sent.\nString = {abc\nThe \"{\" at character 1 is not closed."));
    ModifierState all;
    all.ShiftOnce = all.CtrlOnce = all.AltOnce = true;
    QCOMPARE(ReasonText(StatusLine(all, true)), QStringLiteral("Shift Ctrl Alt Wabun"));
    // An argument is shown as it is, its own "%1" included.
    QCOMPARE(ReasonText(BRELLIX_REASON("brellix::Reason", "このキーは入力できません: %1").With(std::string("%1%2"))),
             QStringLiteral("This key cannot be typed: %1%2"));
    // Japanese again: the same reason in its source text, byte for byte.
    QVERIFY(ChooseLanguage(Language::Japanese));
    QCOMPARE(ReasonString(ParseKeySequence("{abc").error), JapaneseText(ParseKeySequence("{abc").error));
    QCOMPARE(ReasonString(ParseKeySequence("{abc").error), std::string("1 文字目の「{」が閉じていません。"));
  }

  void everyTextFitsItsPlace_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << static_cast<int>(Language::Japanese);
    QTest::newRow("English") << static_cast<int>(Language::English);
  }

  void everyTextFitsItsPlace() {
    QFETCH(int, language);
    QVERIFY(ChooseLanguage(static_cast<Language>(language)));
    Windows windows;
    // The status line at its longest.
    ModifierState all;
    all.ShiftOnce = all.CtrlOnce = all.AltOnce = true;
    windows.main.data.showStatus(StatusLine(all, true));
    QStringList clipped;
    for (QWidget* window : windows.All()) clipped << Clipped(window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
