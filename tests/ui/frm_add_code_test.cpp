// The custom code dialog: its window and controls, building, adding, removing
// and searching entries, the default button, OK and Cancel with the file's
// bytes, the texts it refuses, failed saves, and its opening from the main window.

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "../store/store_test_support.h"
#include "engine/morse_data.h"
#include "main_window_rig.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_help_viewer.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "store/custom_codes.h"
#include "ui/frm_add_code.h"
#include "ui/frm_morse.h"

using namespace brellix;
using Message = RecordingModalBoxes::Message;
using testing::Bytes;
using testing::Concat;
using testing::Hex;

// QVariant can hold this vector only once it is declared as a metatype, and the search test keeps
// its expected messages in a data column of this type. The macro has to stand outside every
// namespace.
Q_DECLARE_METATYPE(std::vector<Message>)

namespace {

// Tests put bytes under this key and read them back from it, while LoadCustomCodes is given no
// path. The two meet only while this equals the path the store uses with the fake file system.
const std::string kCodePath = "/opt/brellix/custom.dat";
// The half-width katakana middle dot, U+FF65. In the file it is the single byte A5, as the
// expected bytes below show.
const QString kTon = QString(QChar(0xFF65));

// "･" and "-" as the test writes codes: "." for a ton.
QString Code(const char* dotted) { return QString::fromLatin1(dotted).replace(QLatin1Char('.'), kTon); }

// Messages are compared whole, so a changed icon, button set, title or line break fails a test
// just as a changed text does.
Message Warning(const char* title, const std::string& text) {
  return Message{MessageIcon::Warning, title, text, MessageButtons::Ok};
}
// Asked when a search runs past the last row. Yes goes on from the first row, No ends the search
// with the selection as it was.
const Message kEndOfList{MessageIcon::Question, "検索",
                         "ﾘｽﾄの終わりまで検索しました。\r\nもう一度ﾘｽﾄの最初から検索しますか？",
                         MessageButtons::YesNo};
const Message kNotFound = Warning("検索", "指定されたｺｰﾄﾞまたはﾃｷｽﾄが見つかりません。");
const char* const kSearchPrompt =
    "検索するﾃｷｽﾄまたはｺｰﾄﾞを指定してください。\r\n"
    "ｺｰﾄﾞを指定する際は、「.」(ﾋﾟﾘｵﾄﾞ) と 「-」(ﾊｲﾌﾝ) で指定してください。";

// Builds the two parallel lists in the order given. Codes pass through Code(), so ".-" is stored
// as "･-", while texts go in untouched: a "." in a text stays a full stop. The pair {"", ""} gives
// the blank entry.
CustomCodeTable Table(std::initializer_list<std::pair<const char*, const char*>> entries) {
  CustomCodeTable table;
  for (const auto& [dotted, text] : entries) {
    table.CustomCodes.push_back(Code(dotted).toStdString());
    table.CustomTexts.push_back(text);
  }
  return table;
}

// The dialog on the program's table, with the file facility and the boxes faked.
struct DialogRig {
  FakeFileSystem files;
  RecordingModalBoxes boxes;
  // Filled by the callback that Open passes to the dialog, so a help request can be checked
  // without a viewer.
  std::vector<std::int32_t> helpContexts;
  CustomCodeTable table = CustomCodeTable::Blank();  // as loaded without a file
  std::string searchTerm;                            // kept from one opening to the next
  // Declared last, so it is destroyed first, while the table, search text, files and boxes it was
  // built on still exist.
  std::unique_ptr<frmAddCode> dialog;

  // The table loaded from these file bytes, as the main window loads it.
  void StartWithFile(const Bytes& bytes) {
    // Call this before Open, because the dialog's rows come from the table. The bytes must be in
    // place before the load, which otherwise finds no file.
    files.files[kCodePath] = bytes;
    LoadCustomCodes(table, files);
  }
  void Open() { Open(files); }
  // Can be called again to reopen. The table and the search text belong to the rig and so carry
  // over, while the rows and boxes start afresh in a new dialog. Pointers to controls of the
  // earlier dialog are dead afterwards.
  void Open(FileSystem& fileSystem) {
    dialog = std::make_unique<frmAddCode>(
        table, searchTerm,
        AddCodeFacilities{fileSystem, boxes, [this](std::int32_t context) { helpContexts.push_back(context); }});
    // show() returns at once, unlike exec(), so the test goes on and drives the dialog itself.
    dialog->show();
    // Focus, Tab and the default button depend on the window being active. QVERIFY would merely
    // return from this helper and let the test run on, so a failure here aborts the program.
    if (!QTest::qWaitForWindowActive(dialog.get())) qFatal("the dialog did not become active");
  }

  template <typename T>
  T* Find(const char* name) const {
    return FindIn<T>(dialog.get(), QString::fromLatin1(name));
  }
  void Click(const char* button) const { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  // Presses the real sign buttons, so their limit and messages apply. Whatever is not the ton
  // counts as a hyphen: pass the result of Code(), since a plain "." would press cmdToo. Signs are
  // added to those already in txtCode.
  void Build(const QString& code) const {
    for (QChar sign : code) Click(sign == kTon ? "cmdTon" : "cmdToo");
  }
  // Focus comes first because it also moves the default button to cmdAdd. A line edit that gains
  // focus by Tab selects its contents, so typing then replaces them.
  void TypeText(const QString& text) const {
    auto* box = Find<QLineEdit>("txtChar");
    box->setFocus(Qt::TabFocusReason);
    // One key event per character, as a keyboard or an input method gives it, kana included.
    for (char32_t c : text.toUcs4()) {
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
  }
  // Relies on both boxes being empty beforehand, which a successful Add leaves behind. After a
  // refused Add the old signs are still there and the new ones would follow them.
  void AddEntry(const char* dotted, const QString& text) const {
    Build(Code(dotted));
    TypeText(text);
    Click("cmdAdd");
  }
  QString Box(const char* name) const { return Find<QLineEdit>(name)->text(); }
  QString Caption(const char* label) const { return Find<QLabel>(label)->text(); }
  // An empty list gives QStringList(), a list with the blank entry gives QStringList{QString()}.
  // Tests use this difference to tell an emptied list from an unused one.
  QStringList Rows(const char* list) const {
    QStringList rows;
    const auto* shown = Find<QListWidget>(list);
    for (int row = 0; row < shown->count(); ++row) rows << shown->item(row)->text();
    return rows;
  }
  // Row -1 stands for no row, the same value that Selected gives back.
  void Select(int row) const { Find<QListWidget>("lstCode")->setCurrentRow(row); }
  // Reads the selected items and not currentRow(), because a list widget can have a current row
  // while nothing is selected, for instance after a row was removed.
  int Selected() const {
    const QList<QListWidgetItem*> selected = Find<QListWidget>("lstCode")->selectedItems();
    return selected.isEmpty() ? -1 : Find<QListWidget>("lstCode")->row(selected.front());
  }
  // An empty name means that no widget has the focus.
  QString Focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
};

// Reads as a user who is not root, for whom a file without read permission is
// really unreadable; a test run as another user reads as itself.
class UnprivilegedReads {
 public:
  UnprivilegedReads() {
    // setfsuid changes the user for file access alone, in the calling thread, and returns the
    // previous one. Leaving user 0 this way also drops root's right to pass over file permissions.
    // The effective user stays root.
    if (::geteuid() == 0) previous_ = ::setfsuid(kNobody);
  }
  ~UnprivilegedReads() {
    // The previous id is normally 0 here, a valid value, so -1 marks the case where nothing was
    // changed.
    if (previous_ >= 0) ::setfsuid(static_cast<uid_t>(previous_));
  }
  // A copy would switch the user back when it was destroyed, while the original was still meant to
  // be in force.
  UnprivilegedReads(const UnprivilegedReads&) = delete;
  UnprivilegedReads& operator=(const UnprivilegedReads&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  int previous_ = -1;
};

// Readings for the scripted key sampler in the keying test at the end: no key down, and Shift
// down.
const KeySample kUp{};
const KeySample kShift{false, true, false};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table of
// rows for the test of the same name. Every test builds its own rig, so none depends on what
// another left in the table, the files or the recorded messages.
class FrmAddCodeTest : public QObject {
  Q_OBJECT

 private slots:
  void windowIsFixedWithCloseBoxOnly() {
    DialogRig rig;
    rig.Open();
    QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("ｶｽﾀﾑ符号の設定"));
    const Qt::WindowFlags flags = rig.dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // 6075 x 2760 twips at 96 DPI, and not resizable.
    QCOMPARE(rig.dialog->size(), QSize(405, 184));
    QCOMPARE(rig.dialog->minimumSize(), rig.dialog->maximumSize());
  }

  void controlsStandAtTheirPlacesWithTheirCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");  // at 96 DPI, 15 twips a pixel
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("visible");
    // Places are relative to the parent: cmdTon at x 184 in Frame1, itself at x 120, stands at x
    // 304 in the dialog. The control's name also names the row, so a failure says which control is
    // off. Controls that show no text get an empty caption.
    auto row = [](const char* name, const char* parent, QRect place, const char* caption,
                  const char* tooltip = "", bool visible = true) {
      QTest::newRow(name) << name << parent << place << QString::fromUtf8(caption) << QString::fromUtf8(tooltip)
                          << visible;
    };
    row("lstCode", "frmAddCode", QRect(8, 8, 105, 136), "");
    // A hidden list that holds the texts, row for row beside the codes in lstCode. Tests read it
    // to see that both lists stay in step.
    row("lstChar", "frmAddCode", QRect(40, 32, 73, 112), "", "", false);
    row("lblCode", "frmAddCode", QRect(128, 16, 105, 17), "");
    row("lblChar", "frmAddCode", QRect(248, 16, 105, 17), "");
    row("Frame1", "frmAddCode", QRect(120, 40, 281, 105), "追加");
    row("Label2", "Frame1", QRect(24, 24, 33, 17), "符号");
    row("txtCode", "Frame1", QRect(72, 24, 113, 18), "");
    row("cmdTon", "Frame1", QRect(184, 24, 17, 17), "･");
    row("cmdToo", "Frame1", QRect(200, 24, 17, 17), "-");
    row("cmdClear", "Frame1", QRect(224, 24, 33, 17), "CL", "ｷｬﾝｾﾙ");
    row("Label3", "Frame1", QRect(24, 48, 33, 17), "文字");
    row("txtChar", "Frame1", QRect(72, 48, 113, 18), "");
    row("cmdAdd", "Frame1", QRect(128, 80, 129, 17), "追加");
    row("cmdRemove", "frmAddCode", QRect(8, 152, 65, 25), "削除(&R)");
    row("cmdFind", "frmAddCode", QRect(72, 152, 65, 25), "検索(&F)", "右ｸﾘｯｸすると続けて検索できます。");
    row("cmdOK", "frmAddCode", QRect(168, 152, 73, 25), "&OK");
    row("cmdCancel", "frmAddCode", QRect(248, 152, 73, 25), "ｷｬﾝｾﾙ(&C)");
    row("cmdHelp", "frmAddCode", QRect(328, 152, 73, 25), "ﾍﾙﾌﾟ(&H)");
  }
  void controlsStandAtTheirPlacesWithTheirCaptions() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(QString, tooltip);
    QFETCH(bool, visible);
    DialogRig rig;
    rig.Open();
    auto* control = rig.dialog->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), place);
    // isVisible() is true only for a control whose ancestors are shown too, which is why the
    // dialog is opened before the check.
    QCOMPARE(control->isVisible(), visible);
    QCOMPARE(control->toolTip(), tooltip);
    // Stays empty for the lists, which have no caption, and so matches the "" in their rows. A
    // frame's title is a separate label named after the frame, such as "Frame1Caption".
    QString shown;
    if (auto* button = qobject_cast<QPushButton*>(control)) shown = button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (name.startsWith(QStringLiteral("Frame"))) {
      auto* title = rig.dialog->findChild<QLabel*>(name + QStringLiteral("Caption"));
      shown = title != nullptr ? title->text() : QString();
    }
    if (auto* box = qobject_cast<QLineEdit*>(control)) shown = box->text();
    QCOMPARE(shown, caption);
  }

  void textBoxesTakeWhatThePartGivesThem() {
    DialogRig rig;
    rig.Open();
    QVERIFY(rig.Find<QLineEdit>("txtCode")->isReadOnly());
    QCOMPARE(rig.Find<QLineEdit>("txtChar")->maxLength(), 100);
    // Of 120 typed characters the last 20 are dropped by the box, without a message.
    rig.TypeText(QString(120, QLatin1Char('x')));
    QCOMPARE(rig.Box("txtChar").size(), 100);
  }

  void tabOrderStartsInTheListWhichHasTheFocus() {
    DialogRig rig;
    rig.Open();
    QStringList visited{rig.Focused()};
    // The ring has twelve controls, so the twelfth Tab must be back in lstCode. That shows the
    // ring is closed and holds no other stop. The read-only txtCode is part of it.
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << rig.Focused();
    }
    QCOMPARE(visited, (QStringList{"lstCode", "txtCode", "cmdTon", "cmdToo", "cmdClear", "txtChar", "cmdAdd",
                                   "cmdRemove", "cmdFind", "cmdOK", "cmdCancel", "cmdHelp", "lstCode"}));
  }

  void openingWithoutAFileShowsOneBlankRowAndEmptiedOkDeletesTheFile() {
    DialogRig rig;
    rig.Open();
    QCOMPARE(rig.Rows("lstCode"), QStringList{QString()});
    QCOMPARE(rig.Rows("lstChar"), QStringList{QString()});
    // The blank row is there but not selected, so its row must be selected before Remove has
    // anything to act on.
    QCOMPARE(rig.Selected(), -1);
    rig.Select(0);
    QCOMPARE(rig.Caption("lblCode"), QString());
    QCOMPARE(rig.Caption("lblChar"), QString());
    rig.Click("cmdRemove");
    QCOMPARE(rig.Rows("lstCode"), QStringList());
    QCOMPARE(rig.Rows("lstChar"), QStringList());
    // A file written meanwhile goes with the OK of the emptied list.
    rig.files.files[kCodePath] = Hex("01 00 01 2D 01 61");
    rig.Click("cmdOK");
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
    QVERIFY(!rig.files.FileExists(kCodePath));
    // The table goes back to one blank entry, not to zero entries, which is why the dialog opened
    // next shows one empty row again.
    QVERIFY(rig.table == CustomCodeTable::Blank());
    rig.Open();
    QCOMPARE(rig.Rows("lstCode"), QStringList{QString()});
    QVERIFY(rig.boxes.messages().empty());
  }

  void okWithEveryRowRemovedDeletesTheFile() {
    DialogRig rig;
    // The file starts with the entry count, low byte first: 02 00 is two. Every string follows its
    // one-byte length, code before text: 01 2D is "-", 01 61 is "a", 01 A5 is "･", 01 62 is "b".
    rig.StartWithFile(Hex("02 00 01 2D 01 61 01 A5 01 62"));
    rig.Open();
    QCOMPARE(rig.Rows("lstCode"), (QStringList{"-", kTon}));
    QCOMPARE(rig.Rows("lstChar"), (QStringList{"a", "b"}));
    for (int i = 0; i < 2; ++i) {
      // Row 0 both times, because the second row moves up once the first is gone.
      rig.Select(0);
      rig.Click("cmdRemove");
    }
    rig.Click("cmdOK");
    QVERIFY(!rig.files.FileExists(kCodePath));
    QVERIFY(rig.table == CustomCodeTable::Blank());
    // An emptied list is saved by deleting the file, not by writing one with a count of zero.
    QCOMPARE(rig.files.replaceCalls, 0);
  }

  void selectionShowsTheEntryAndRemoveKeepsTheLabels() {
    DialogRig rig;
    rig.StartWithFile(CustomCodeFileBytes(Table({{"", ""}, {".-.", "abc"}, {"--", "ｱｲｳ"}})).bytes);
    rig.Open();
    rig.Select(2);
    QCOMPARE(rig.Caption("lblCode"), Code("--"));
    QCOMPARE(rig.Caption("lblChar"), QStringLiteral("ｱｲｳ"));
    rig.Select(1);
    QCOMPARE(rig.Caption("lblCode"), Code(".-."));
    QCOMPARE(rig.Caption("lblChar"), QStringLiteral("abc"));
    rig.Click("cmdRemove");  // no confirmation
    QVERIFY(rig.boxes.messages().empty());
    QCOMPARE(rig.Rows("lstCode"), (QStringList{"", Code("--")}));
    QCOMPARE(rig.Rows("lstChar"), (QStringList{"", "ｱｲｳ"}));
    // Qt may make a neighbouring row current after a removal. Nothing may be selected here, or a
    // second click on Remove would take out a row the user did not choose.
    QCOMPARE(rig.Selected(), -1);
    QCOMPARE(rig.Caption("lblCode"), Code(".-."));  // until the selection changes
    QCOMPARE(rig.Caption("lblChar"), QStringLiteral("abc"));
    rig.Click("cmdRemove");  // nothing selected: nothing happens
    QCOMPARE(rig.Rows("lstCode").size(), 2);
  }

  void signButtonsBuildTheCodeUpTo100Signs() {
    DialogRig rig;
    rig.Open();
    rig.Build(Code(".-.."));
    QCOMPARE(rig.Box("txtCode"), Code(".-.."));
    rig.TypeText("kept");
    rig.Click("cmdClear");
    QCOMPARE(rig.Box("txtCode"), QString());
    QCOMPARE(rig.Box("txtChar"), QStringLiteral("kept"));

    QString hundred;
    // Exactly 100 signs, starting with a ton and alternating. They must go in without a message,
    // so that the next sign is the first one refused.
    for (int i = 0; i < 100; ++i) hundred += i % 2 ? QStringLiteral("-") : kTon;
    rig.Build(hundred);
    QVERIFY(rig.boxes.messages().empty());
    rig.Click("cmdTon");  // the 101st sign
    rig.Click("cmdToo");
    QCOMPARE(rig.Box("txtCode"), hundred);
    // Both buttons check the limit, hence two equal messages for the two clicks above.
    QCOMPARE(rig.boxes.messages(),
             (std::vector<Message>(2, Warning("追加できません", "符号が長すぎます。"))));
  }

  void addWithOneBoxEmptyDoesNothing_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("code without text") << Code(".-") << "";
    QTest::newRow("text without code") << "" << "abc";
    QTest::newRow("both empty") << "" << "";
  }
  void addWithOneBoxEmptyDoesNothing() {
    QFETCH(QString, code);
    QFETCH(QString, text);
    DialogRig rig;
    rig.Open();
    rig.Build(code);
    rig.TypeText(text);
    rig.Click("cmdAdd");
    // Only the blank entry of a start without a file is in the list, so no half-filled row was
    // added.
    QCOMPARE(rig.Rows("lstCode"), QStringList{QString()});
    QCOMPARE(rig.Box("txtCode"), code);
    QCOMPARE(rig.Box("txtChar"), text);
    QVERIFY(rig.boxes.messages().empty());
  }

  void addAppendsTheEntryAndEmptiesBothBoxes() {
    DialogRig rig;
    rig.Open();
    // Selected beforehand so that the test can tell whether Add moves the selection to the new
    // row.
    rig.Select(0);
    rig.AddEntry(".-", "a built-in code");  // "･-" is "a" in the built-in table: accepted
    // This code begins with the one just added. Only equal codes count as duplicates, so a common
    // beginning is accepted.
    rig.AddEntry(".-.", "distinct from .-");
    rig.AddEntry("-", "こんにちは{ENTER}");
    QCOMPARE(rig.Rows("lstCode"), (QStringList{"", Code(".-"), Code(".-."), "-"}));
    QCOMPARE(rig.Rows("lstChar"), (QStringList{"", "a built-in code", "distinct from .-", "こんにちは{ENTER}"}));
    QCOMPARE(rig.Box("txtCode"), QString());
    QCOMPARE(rig.Box("txtChar"), QString());
    QCOMPARE(rig.Selected(), 0);  // the selection stays as it was
    QVERIFY(rig.boxes.messages().empty());
  }

  void addOfACodeInTheListNamesItsRowAndText() {
    DialogRig rig;
    rig.StartWithFile(CustomCodeFileBytes(Table({{"", ""}, {"-", "t"}, {".-", "abc"}, {"--", "m"}})).bytes);
    rig.Open();
    rig.Build(Code(".-"));
    rig.TypeText("x");
    rig.Click("cmdAdd");
    // The message counts rows from 1: ".-" is at index 2 and is reported as number 3, together
    // with the text that already uses it.
    QCOMPARE(rig.boxes.messages(),
             std::vector<Message>{Warning("追加できません",
                                          "指定したｺｰﾄﾞはすでに使用されています。\r\n番号 : 3   ﾃｷｽﾄ : 「abc」")});
    QCOMPARE(rig.Rows("lstCode").size(), 4);
    // After a refusal both boxes keep their contents, so the user can change the code or the text
    // without entering it all again.
    QCOMPARE(rig.Box("txtCode"), Code(".-"));
    QCOMPARE(rig.Box("txtChar"), QStringLiteral("x"));
  }

  // Texts the file cannot hold, or that would fail in the middle of keying, are refused at Add.
  void addRefusesTextsThatCouldNotBeKeptOrTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Code page 932 has the horizontal bar U+2015 but not the em dash U+2014, although the two
    // look alike.
    QTest::newRow("em dash") << "a—b"
                             << "このﾃｷｽﾄはｶｽﾀﾑ符号のﾌｧｲﾙに保存できません。\r\n保存できない文字「—」が含まれています。";
    QTest::newRow("emoji") << "ok 😀"
                           << "このﾃｷｽﾄはｶｽﾀﾑ符号のﾌｧｲﾙに保存できません。\r\n保存できない文字「😀」が含まれています。";
    QTest::newRow("unclosed brace") << "{abc"
                                    << "ﾃｷｽﾄのｷｰの書き方が正しくありません。\r\n1 文字目の「{」が閉じていません。";
    QTest::newRow("unclosed group") << "+(a"
                                    << "ﾃｷｽﾄのｷｰの書き方が正しくありません。\r\n2 文字目の「(」が閉じていません。";
    // Positions in these messages count from 1. In "{h 99999}" the brace is character 1, "h" is 2,
    // the space is 3 and the count starts at 4.
    QTest::newRow("repeat count too large")
        << "{h 99999}"
        << "ﾃｷｽﾄのｷｰの書き方が正しくありません。\r\n4 文字目の繰り返し回数「99999」が正しくありません (0 から 1000)。";
  }
  void addRefusesTextsThatCouldNotBeKeptOrTyped() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    DialogRig rig;
    rig.Open();
    rig.Build(Code("..-"));
    rig.TypeText(text);
    rig.Click("cmdAdd");
    QCOMPARE(rig.boxes.messages(), std::vector<Message>{Warning("追加できません", message.toStdString())});
    QCOMPARE(rig.Rows("lstCode"), QStringList{QString()});
    QCOMPARE(rig.Box("txtCode"), Code("..-"));
    QCOMPARE(rig.Box("txtChar"), text);
  }

  void textsAlreadyInTheFileAreShownAsTheyAre() {
    DialogRig rig;
    rig.StartWithFile(CustomCodeFileBytes(Table({{"-", "{abc"}})).bytes);
    rig.Open();
    // Add would refuse this text for its unclosed brace. Rows read from the file do not go through
    // that check, neither on opening nor on OK, so an old entry cannot block saving.
    QCOMPARE(rig.Rows("lstChar"), QStringList{"{abc"});
    rig.Click("cmdOK");
    QVERIFY(rig.boxes.messages().empty());
    QCOMPARE(rig.files.files.at(kCodePath), Hex("01 00 01 2D 04 7B 61 62 63"));
  }

  // Rows from the file are written back as they were read: a row with a byte that
  // is no character (shown with the mark 〓), a row of 255 bytes and a Japanese row,
  // with a row added after them and one of them removed.
  void rowsFromTheFileAreWrittenBackByteForByte() {
    // 82 needs a trail byte and 20 cannot be one, so 82 alone becomes the mark and the space is
    // read as itself. Four bytes thus show as four characters, "a〓 b".
    const Bytes unreadable = Hex("01 2D 04 61 82 20 62");  // "a", a lead byte without its trail byte, " b"
    // FF, or 255, is the most a one-byte length can state, so this is the longest text a row can
    // have.
    const Bytes long255 = Concat(Hex("02 A5 2D FF"), testing::LongestDoubleByteText());
    const Bytes japanese = Hex("01 A5 0A 82 B1 82 F1 82 C9 82 BF 82 CD");  // "こんにちは"
    const Bytes removed = Hex("02 2D 2D 01 78");
    DialogRig rig;
    rig.StartWithFile(Concat(Concat(Hex("04 00"), Concat(unreadable, long255)), Concat(japanese, removed)));
    rig.Open();
    QCOMPARE(rig.Rows("lstCode"), (QStringList{"-", Code(".-"), Code("."), "--"}));
    rig.Select(0);
    QCOMPARE(rig.Caption("lblChar"), QStringLiteral("a〓 b"));
    rig.Select(2);
    QCOMPARE(rig.Caption("lblChar"), QStringLiteral("こんにちは"));
    rig.Select(3);
    rig.Click("cmdRemove");
    // Replaces the row just removed, so the count in the expected bytes is 4 again: three rows as
    // read and one new.
    rig.AddEntry("---", "ｱ");
    rig.Click("cmdOK");
    QVERIFY(rig.boxes.messages().empty());
    QVERIFY(rig.dialog->result() == QDialog::Accepted);
    QCOMPARE(rig.files.files.at(kCodePath),
             Concat(Concat(Hex("04 00"), Concat(unreadable, long255)), Concat(japanese, Hex("03 2D 2D 2D 01 B1"))));
    // The table keyed from holds what was read, and saves the same bytes again.
    QCOMPARE(rig.table.CustomTexts[0], std::string("a\uFFFD b"));
    // U+FFFD cannot be turned back into the byte 82. Equal bytes therefore show that the table
    // carries the original bytes along with the readable text.
    QCOMPARE(CustomCodeFileBytes(rig.table).bytes, rig.files.files.at(kCodePath));
  }

  void searchFindsCodesAndWholeTexts_data() {
    QTest::addColumn<QStringList>("codes");  // dotted
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<int>>("answers");  // 1 Yes, 0 No, for the questions in turn
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<std::vector<Message>>("messages");
    const QStringList five{"-", "--", "---", "----", "-----"};
    const QStringList fiveTexts{"one", "two", "three", "four", "five"};
    // A full stop in the search text stands for a ton when codes are compared, so ".-" finds the
    // code "･-" in row 1.
    QTest::newRow("full stop and hyphen find the code") << QStringList{"-", ".-"} << QStringList{"x", "y"} << -1
                                                        << ".-" << QList<int>{} << 1 << std::vector<Message>{};
    // Row 0 has the code "･-" but is passed over: a ton typed as such is not taken as a code. Row
    // 1 is found by its text.
    QTest::newRow("ton and hyphen find only an equal text")
        << QStringList{".-", "--"} << QStringList{"x", "･-"} << -1 << "･-" << QList<int>{} << 1
        << std::vector<Message>{};
    QTest::newRow("upper case finds lower case") << QStringList{"-", "--"} << QStringList{"x", "abc"} << -1 << "ABC"
                                                 << QList<int>{} << 1 << std::vector<Message>{};
    QTest::newRow("a part of a text is no match")
        << QStringList{"-", "--"} << QStringList{"x", "abc"} << -1 << "ab" << QList<int>{0} << -1
        << std::vector<Message>{kEndOfList};
    QTest::newRow("the start row itself is searched") << five << fiveTexts << 3 << "four" << QList<int>{} << 3
                                                      << std::vector<Message>{};
    // From row 3 the search looks at "four" and "five", reaches the end and asks. After Yes it
    // starts at row 0 and finds "two" in row 1.
    QTest::newRow("match above the selection, Yes") << five << fiveTexts << 3 << "two" << QList<int>{1} << 1
                                                    << std::vector<Message>{kEndOfList};
    QTest::newRow("match above the selection, No") << five << fiveTexts << 3 << "two" << QList<int>{0} << 3
                                                   << std::vector<Message>{kEndOfList};
    // Without a selection the search starts at row 0 and so covers the whole list. The question
    // still comes at the end, and the "not found" warning follows only after Yes.
    QTest::newRow("no match from row 0") << five << fiveTexts << -1 << "six" << QList<int>{1} << -1
                                         << std::vector<Message>{kEndOfList, kNotFound};
    QTest::newRow("empty list") << QStringList{} << QStringList{} << -1 << "x" << QList<int>{} << -1
                                << std::vector<Message>{Warning("検索", "ﾘｽﾄには何も追加されていません。")};
  }
  void searchFindsCodesAndWholeTexts() {
    QFETCH(QStringList, codes);
    QFETCH(QStringList, texts);
    QFETCH(int, selectedBefore);
    QFETCH(QString, term);
    QFETCH(QList<int>, answers);
    QFETCH(int, selectedAfter);
    QFETCH(std::vector<Message>, messages);
    DialogRig rig;
    // The rig's table starts with the blank entry, which would shift the row numbers and give the
    // empty-list case a row.
    rig.table = CustomCodeTable{};
    for (int i = 0; i < codes.size(); ++i) {
      rig.table.CustomCodes.push_back(Code(codes[i].toLatin1().constData()).toStdString());
      rig.table.CustomTexts.push_back(texts[i].toStdString());
    }
    rig.Open();
    rig.Select(selectedBefore);
    // Answers and the search text are queued before the click, because the search asks for them
    // and finishes inside it.
    for (int answer : answers) rig.boxes.QueueAnswer(answer ? MessageAnswer::Yes : MessageAnswer::No);
    rig.boxes.QueueText(term.toStdString());
    rig.Click("cmdFind");
    const RecordingModalBoxes::TextRequest asked{kSearchPrompt, "検索", ""};
    // The text is asked for even when the list is empty: that row expects this request as well as
    // its warning.
    QCOMPARE(rig.boxes.textRequests(), std::vector<RecordingModalBoxes::TextRequest>{asked});
    QCOMPARE(rig.boxes.messages(), messages);
    QCOMPARE(rig.Selected(), selectedAfter);
    // Focus and label are checked only where the search moved the selection. In the start-row case
    // the match was selected already.
    if (selectedAfter >= 0 && selectedAfter != selectedBefore) {
      QCOMPARE(rig.Focused(), QStringLiteral("lstCode"));
      QCOMPARE(rig.Caption("lblChar"), texts[selectedAfter]);
    }
    // The text is kept as typed, neither lowered in case nor changed from "." to a ton, and it is
    // kept after a failed search too.
    QCOMPARE(rig.searchTerm, term.toStdString());
  }

  void anEmptyAnswerKeepsTheSearchText() {
    DialogRig rig;
    rig.searchTerm = "abc";
    rig.Open();
    rig.Click("cmdFind");  // the box cancelled
    QCOMPARE(rig.boxes.textRequests().at(0).defaultAnswer, std::string("abc"));
    QCOMPARE(rig.searchTerm, std::string("abc"));
    // The list holds one blank row, so a search for "abc" would have ended with the end-of-list
    // question. No message means that no search was made.
    QVERIFY(rig.boxes.messages().empty());
  }

  void rightButtonOnFindSearchesAgain() {
    DialogRig rig;
    rig.StartWithFile(CustomCodeFileBytes(Table({{"-", "x"}, {"--", "abc"}, {"---", "y"}, {"----", "abc"}})).bytes);
    rig.Open();
    auto* find = rig.Find<QPushButton>("cmdFind");
    // Before any search: the text-input box, as for a click.
    rig.boxes.QueueText("ABC");
    QTest::mousePress(find, Qt::RightButton);
    QCOMPARE(rig.boxes.textRequests().size(), std::size_t{1});
    QCOMPARE(rig.Selected(), 1);
    // With the match selected, searching again selects it again; moved on, the next match.
    QTest::mousePress(find, Qt::RightButton);
    QCOMPARE(rig.Selected(), 1);
    rig.Select(2);
    QTest::mousePress(find, Qt::RightButton);
    // Starting at row 2, whose text is "y", the next match for "ABC" is row 3. Had the search gone
    // on from the last match, the previous step would not have stayed on row 1.
    QCOMPARE(rig.Selected(), 3);
    QTest::mousePress(find, Qt::MiddleButton);  // only the right button searches again
    QCOMPARE(rig.boxes.textRequests().size(), std::size_t{1});
    QVERIFY(rig.boxes.messages().empty());
    rig.Click("cmdCancel");

    // Reopened: the box offers the last search text, and the right button searches with it at once.
    rig.Open();
    // The button is looked up again because the earlier pointer belonged to the dialog that Open
    // has just replaced.
    QTest::mousePress(rig.Find<QPushButton>("cmdFind"), Qt::RightButton);
    QCOMPARE(rig.Selected(), 1);
    QCOMPARE(rig.boxes.textRequests().size(), std::size_t{1});
    rig.Click("cmdFind");
    QCOMPARE(rig.boxes.textRequests().back().defaultAnswer, std::string("ABC"));
  }

  void enterMeansOkInTheListAndAddInTheTextBoxes() {
    DialogRig rig;
    rig.Open();
    QCOMPARE(rig.Focused(), QStringLiteral("lstCode"));
    // The default button follows the focus: cmdOK while the list has it, cmdAdd while either text
    // box has it.
    QVERIFY(rig.Find<QPushButton>("cmdOK")->isDefault());
    rig.Build(Code("-."));
    rig.TypeText("n");
    QVERIFY(rig.Find<QPushButton>("cmdAdd")->isDefault());
    QVERIFY(!rig.Find<QPushButton>("cmdOK")->isDefault());
    // Return in the text box adds the entry and leaves the dialog open. With cmdOK still the
    // default it would have saved and closed without the new entry.
    QTest::keyClick(rig.Find<QLineEdit>("txtChar"), Qt::Key_Return);
    QCOMPARE(rig.Rows("lstCode"), (QStringList{"", Code("-.")}));
    QVERIFY(rig.dialog->isVisible());

    rig.Find<QWidget>("txtCode")->setFocus(Qt::TabFocusReason);
    QVERIFY(rig.Find<QPushButton>("cmdAdd")->isDefault());
    rig.Find<QWidget>("lstCode")->setFocus(Qt::TabFocusReason);
    QVERIFY(rig.Find<QPushButton>("cmdOK")->isDefault());
    QVERIFY(!rig.Find<QPushButton>("cmdAdd")->isDefault());
    QTest::keyClick(rig.Find<QWidget>("lstCode"), Qt::Key_Return);
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
    // Two entries: the blank one is two zero lengths, 00 00, and the new one is 02 2D A5 for the
    // code "-･" and 01 6E for "n".
    QCOMPARE(rig.files.files.at(kCodePath), Hex("02 00 00 00 02 2D A5 01 6E"));
  }

  void setDefaultButtonIgnoresOtherModes() {
    DialogRig rig;
    rig.Open();
    // Mode 0 makes cmdAdd the default although the focus is in the list. The two calls after it
    // use values with no meaning and must leave that in place.
    rig.dialog->SetDefaultButton(0);
    rig.dialog->SetDefaultButton(2);
    rig.dialog->SetDefaultButton(-1);
    QVERIFY(rig.Find<QPushButton>("cmdAdd")->isDefault());
    QVERIFY(!rig.Find<QPushButton>("cmdOK")->isDefault());
  }

  void enterRightAfterOpeningMeansOkAndEscDoesNothing() {
    DialogRig rig;
    rig.Open();
    // A QDialog normally rejects itself on Escape, so this dialog has to hold that key back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(rig.dialog->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.files.files.at(kCodePath), Hex("01 00 00 00"));  // the blank entry written back
  }

  void cancelAndTheCloseBoxDiscardEveryChange_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("cancel") << false;
    QTest::newRow("close box") << true;
  }
  void cancelAndTheCloseBoxDiscardEveryChange() {
    QFETCH(bool, closeBox);
    const Bytes file = Hex("02 00 01 2D 01 61 01 A5 01 62");
    DialogRig rig;
    rig.StartWithFile(file);
    // A copy taken before the dialog opens, to compare with the table after the changes were
    // discarded.
    const CustomCodeTable loaded = rig.table;
    rig.Open();
    rig.AddEntry("..", "new");
    rig.Select(0);
    rig.Click("cmdRemove");
    if (closeBox) {
      rig.dialog->close();
    } else {
      rig.Click("cmdCancel");
    }
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
    QVERIFY(rig.table == loaded);
    QCOMPARE(rig.files.files.at(kCodePath), file);
    // The fake counts calls, so this also catches a save that happened to write the same bytes.
    QCOMPARE(rig.files.replaceCalls + rig.files.deleteCalls, 0);
    rig.Open();
    QCOMPARE(rig.Rows("lstCode"), (QStringList{"-", kTon}));
  }

  void okWritesExactlyTheNewTable() {
    DialogRig rig;
    rig.Open();
    // The text's length byte is 11 hex, or 17: ten bytes for the five kana and seven for
    // "{ENTER}". The half-width text of the next entry takes one byte a character, four in all.
    rig.AddEntry("..--.", "こんにちは{ENTER}");
    rig.AddEntry("-", "ﾃｷｽﾄ");
    rig.Click("cmdOK");
    QVERIFY(rig.boxes.messages().empty());
    // The blank entry first, then the new ones; "こんにちは" is 10 bytes in code page 932.
    QCOMPARE(rig.files.files.at(kCodePath),
             Hex("03 00 00 00 05 A5 A5 2D 2D A5 11 82 B1 82 F1 82 C9 82 BF 82 CD 7B 45 4E 54 45 52 7D"
                 " 01 2D 04 C3 B7 BD C4"));
    QVERIFY(rig.table == Table({{"", ""}, {"..--.", "こんにちは{ENTER}"}, {"-", "ﾃｷｽﾄ"}}));
  }

  // A failed save or delete: the store's reason, and the dialog stays open with nothing lost.
  void aFailedSaveOrDeleteKeepsTheDialogOpen_data() {
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QString>("message");
    QTest::newRow("save on a full disk") << false << "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\nﾃﾞｨｽｸの空きが足りません。";
    QTest::newRow("delete in a read-only folder")
        << true << "ｶｽﾀﾑｺｰﾄﾞのﾌｧｲﾙを削除できませんでした。\nﾌｫﾙﾀﾞは読み取り専用です。";
  }
  void aFailedSaveOrDeleteKeepsTheDialogOpen() {
    QFETCH(bool, emptyList);
    QFETCH(QString, message);
    const Bytes file = Hex("01 00 01 2D 01 61");
    DialogRig rig;
    rig.StartWithFile(file);
    const CustomCodeTable loaded = rig.table;
    // Both operations are set to fail, but OK uses just one of them: replace when rows are left,
    // delete when the list is empty. The message shows which one ran.
    rig.files.replaceFailure = "ﾃﾞｨｽｸの空きが足りません。";
    rig.files.deleteFailure = "ﾌｫﾙﾀﾞは読み取り専用です。";
    rig.Open();
    rig.Select(0);
    rig.Click("cmdRemove");
    if (!emptyList) rig.AddEntry("..", "new");
    const QStringList rows = rig.Rows("lstCode");
    rig.Click("cmdOK");
    QCOMPARE(rig.boxes.messages(), std::vector<Message>{Warning("ｶｽﾀﾑ符号の設定", message.toStdString())});
    QVERIFY(rig.dialog->isVisible());
    QCOMPARE(rig.Rows("lstCode"), rows);
    // The table takes over the dialog's rows only after the file operation has succeeded.
    // Otherwise the program would key from entries that are not in the file.
    QVERIFY(rig.table == loaded);
    QCOMPARE(rig.files.files.at(kCodePath), file);
    // Once the cause is gone, OK again keeps the same lists.
    rig.files.replaceFailure = {};
    rig.files.deleteFailure = {};
    rig.Click("cmdOK");
    QVERIFY(!rig.dialog->isVisible());
    // The second OK does what the first could not: it writes the file when a row is left and
    // deletes it when the list is empty.
    QCOMPARE(rig.files.FileExists(kCodePath), !emptyList);
    if (!emptyList) QCOMPARE(rig.files.files.at(kCodePath), Hex("01 00 02 A5 A5 03 6E 65 77"));
  }

  // A real custom code file without read permission: the load gives the blank
  // entry, and neither OK with a list nor OK with an empty list replaces the file.
  void aFileThatCouldNotBeReadAtStartIsNeverReplaced_data() {
    QTest::addColumn<bool>("emptyList");
    QTest::newRow("OK with a new entry") << false;
    QTest::newRow("OK with every row removed") << true;
  }
  void aFileThatCouldNotBeReadAtStartIsNeverReplaced() {
    QFETCH(bool, emptyList);
    testing::TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);  // the folder can be searched, the file not read
    // A real folder is used because the refusal to read has to come from the system's permission
    // check.
    testing::FolderFileSystem files(folder.path().string());
    const std::string path = folder.File("custom.dat");
    const Bytes file = Hex("02 00 01 2D 01 61 01 A5 01 62");
    testing::WriteBytes(path, file);
    ::chmod(path.c_str(), 0);
    DialogRig rig;
    {
      // Only the load runs as the other user. By the time OK is clicked the test has its own
      // rights back and could write to the folder, so the file has to be protected by what the
      // load noted in the table.
      UnprivilegedReads reads;
      LoadCustomCodes(rig.table, files);
    }
    // An unreadable file and an absent one both give the blank entry. This flag is what tells them
    // apart when OK is clicked.
    QVERIFY(rig.table.fileUnread);
    rig.Open(files);
    QCOMPARE(rig.Rows("lstCode"), QStringList{QString()});
    if (emptyList) {
      rig.Select(0);
      rig.Click("cmdRemove");
    } else {
      rig.AddEntry("..", "new");
    }
    rig.Click("cmdOK");
    const std::string explanation =
        "起動したときに読み込めなかったﾌｧｲﾙなので、中のｶｽﾀﾑｺｰﾄﾞを失わないようにそのままにします。\n"
        "ﾌｧｲﾙを読み込めるようにしてから、Brellix を起動し直してください。\n" + path;
    QCOMPARE(rig.boxes.messages(),
             std::vector<Message>{Warning("ｶｽﾀﾑ符号の設定",
                                          (emptyList ? "ｶｽﾀﾑｺｰﾄﾞのﾌｧｲﾙを削除できませんでした。\n"
                                                     : "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\n") + explanation)});
    QVERIFY(rig.dialog->isVisible());
    ::chmod(path.c_str(), 0644);
    // Compared after read permission is restored, since an ordinary user could not read the file
    // back before that.
    QCOMPARE(testing::ReadBytes(path), file);
    rig.Click("cmdCancel");
  }

  void helpShowsTopic12AndTheDialogStays() {
    DialogRig rig;
    rig.Open();
    rig.Click("cmdHelp");
    QCOMPARE(rig.helpContexts, std::vector<std::int32_t>{12});
    QVERIFY(rig.dialog->isVisible());
  }

  // Menu_AddCode opens the dialog modally over the main window; the next keying run uses its table.
  void menuAddCodeOpensTheDialogAndKeyingUsesTheNewTable() {
    MainWindowRig rig(false);
    frmMorse& window = *rig.window;
    window.SetAddCodeDialogOpener(AddCodeDialogOpener(window, rig.data.customCodes, rig.files, rig.boxes));
    window.Load();
    window.show();

    // Checked after the dialog has closed, because a QVERIFY inside the lambda would return from
    // the lambda alone and leave the dialog open.
    bool wasModal = false;
    // The menu action blocks in the dialog's own event loop, so the clicks are queued beforehand
    // and run once that loop turns.
    QTimer::singleShot(0, &window, [&] {
      auto* dialog = qobject_cast<frmAddCode*>(QApplication::activeModalWidget());
      // Aborts, because returning here would leave whatever did open waiting for a user.
      if (dialog == nullptr) qFatal("no modal custom code dialog");
      wasModal = dialog->isModal() && dialog->parentWidget() == &window;
      QTest::mouseClick(FindIn<QPushButton>(dialog, "cmdToo"), Qt::LeftButton);
      QTest::mouseClick(FindIn<QPushButton>(dialog, "cmdTon"), Qt::LeftButton);
      QTest::keyClicks(FindIn<QLineEdit>(dialog, "txtChar"), QStringLiteral("ok"));
      QTest::mouseClick(FindIn<QPushButton>(dialog, "cmdAdd"), Qt::LeftButton);
      QTest::mouseClick(FindIn<QPushButton>(dialog, "cmdHelp"), Qt::LeftButton);
      // This click ends the dialog's event loop and lets the Trigger call below return.
      QTest::mouseClick(FindIn<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
    });
    rig.Trigger("Menu_AddCode");  // returns when the dialog has closed
    QVERIFY(wasModal);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(rig.data.customCodes == Table({{"", ""}, {"-.", "ok"}}));
    QCOMPARE(rig.help.requests().back().context, 12);

    // "-･" is "n" in the built-in table; the custom entry wins. First-run times: 10 ms a pass.
    rig.Script(kShift, 16);
    // After the 16 readings with Shift down, which key the hyphen, two readings up make the gap
    // and three down key the ton, giving "-･".
    rig.sampler.Script({kUp, kUp, kShift, kShift, kShift});
    rig.sampler.Script(kUp);
    // The keying run goes on inside the Menu_Start call, so the test can step in only from the
    // pump. It stops the run as soon as something has been sent, and the hook must be set before
    // the start.
    rig.pump.onPump = [&](int) {
      if (!rig.sender.sends().empty()) rig.Trigger("Menu_Stop");
    };
    rig.Trigger("Menu_Start");
    QCOMPARE(QString::fromStdString(rig.sender.Typed()), QStringLiteral("ok"));
  }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FrmAddCodeTest)
#include "frm_add_code_test.moc"
