// The help files, "wendix.hlp" and its English "wendix.en.hlp" (the test runs
// once for each, BRELLIX_HELP_LANGUAGE=en choosing the English): their four
// topics, and a code list that agrees with the codes the program really translates.

#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>
#include <map>
#include <span>

#include "engine/translation.h"
#include "engine/wabun.h"
#include "store/settings.h"
#include "platform/qt/qt_help_viewer.h"

using namespace brellix;

namespace {

// The words a help file names things with.
struct HelpWords {
  // Kept as a plain char string so that qFatal can print it with %s when the file can't be read.
  const char* file;
  // Indexed by position, not by context number: headings[2] belongs to topic 10.
  // everyContextNumberHasATopic_data pairs the two by hand, so a reordering here must be followed
  // there.
  QString headings[4];  // of the topics 1, 4, 10 and 12
  QString enter;        // what the code of a line break types
  QString wabun, international, sendingOnOff, shiftLock;
  QString firstStartTimes;  // %1 the dash, %2 the gap, %3 the wait; blanks removed
};

// Both word sets are built once, on the first call, and the returned reference stays valid for the
// whole run. The environment is read again on every call, and only the exact value "en" picks
// English; an unset variable or another value gives Japanese.
const HelpWords& Words() {
  static const HelpWords japanese{BRELLIX_HELP_SOURCE,
                                  {QStringLiteral("Brellix ﾍﾙﾌﾟ"), QStringLiteral("ｵﾌﾟｼｮﾝ"), QStringLiteral("ﾓｰﾙｽ符号一覧"),
                                   QStringLiteral("ｶｽﾀﾑ符号の設定")},
                                  QStringLiteral("改行"),
                                  QStringLiteral("和文"),
                                  QStringLiteral("英字"),
                                  QStringLiteral("入力 ON/OFF"),
                                  QStringLiteral("Shift ﾛｯｸ"),
                                  QStringLiteral("\"ﾂｰ\"の長さ%1ﾐﾘ秒、文字と文字の間の長さ%2ﾐﾘ秒、ｳｪｲﾄ%3ﾐﾘ秒")};
  static const HelpWords english{BRELLIX_HELP_SOURCE_EN,
                                 {QStringLiteral("Brellix Help"), QStringLiteral("Options"),
                                  QStringLiteral("Morse Code List"), QStringLiteral("Custom Codes")},
                                 QStringLiteral("Enter"),
                                 QStringLiteral("Wabun"),
                                 QStringLiteral("International"),
                                 QStringLiteral("Sending on/off"),
                                 QStringLiteral("Shift Lock"),
                                 QStringLiteral("Dashlength%1ms,Inter-charactergap%2msandWait%3ms")};
  return qgetenv("BRELLIX_HELP_LANGUAGE") == "en" ? english : japanese;
}

// Stops the whole run when the file can't be opened, because every check below would otherwise
// judge an empty text. QVERIFY is no choice here: its bare return doesn't fit a function that
// returns a QString.
QString HelpDocument() {
  QFile file(QString::fromUtf8(Words().file));
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", Words().file);
  return QString::fromUtf8(file.readAll());
}

// Lets the HTML engine drop the tags and decode the entities, so that "&lt;" in the help compares
// equal to a "<" in the program.
QString PlainText(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

// Rows "<td class="KIND">code</td><td class="...">what</td>" of a topic, code -> what.
std::map<QString, QString> TableRows(const QString& topic, const QString& codeClass) {
  // The match is strict: the two cells must touch with no blank between them, and neither may hold
  // a nested tag. A row written otherwise is skipped without a message and shows up only as a
  // missing code. The quotes around the class keep "code" from also matching "wabun-code".
  const QRegularExpression row(QStringLiteral("<td class=\"%1\">([^<]*)</td><td class=\"[a-z]+\">([^<]*)</td>")
                                   .arg(codeClass));
  std::map<QString, QString> rows;
  for (const QRegularExpressionMatch& match : row.globalMatch(topic)) {
    // A code listed twice keeps its last meaning, so the size of the map counts distinct codes,
    // not rows.
    rows[match.captured(1)] = PlainText(match.captured(2));
  }
  return rows;
}

// What the help says a built-in key sequence types.
QString ShownAs(std::string_view keySequence) {
  const QString sequence = QString::fromUtf8(keySequence.data(), static_cast<qsizetype>(keySequence.size()));
  if (sequence == QStringLiteral("{BACKSPACE}")) return QStringLiteral("Backspace");
  if (sequence == QStringLiteral("~")) return Words().enter;
  // A sign escaped by braces is listed bare: "{+}" has three characters and gives "+", and "{{}"
  // gives "{".
  if (sequence.size() == 3 && sequence.startsWith('{')) return sequence.mid(1, 1);
  return sequence;
}

// The rows of the topic-10 table of that class list exactly the table's codes,
// each with what it types.
void CheckCodeList(const QString& codeClass, std::span<const BuiltInCode> table) {
  const std::optional<QString> topic = HelpTopicHtml(HelpDocument(), 10);
  QVERIFY(topic.has_value());
  const std::map<QString, QString> listed = TableRows(*topic, codeClass);
  // With equal sizes, finding every code of the table below also proves that the help lists no
  // extra one, as long as the table's codes differ from each other.
  QCOMPARE(listed.size(), table.size());
  for (const BuiltInCode& entry : table) {
    const QString code = QString::fromUtf8(entry.code.data(), static_cast<qsizetype>(entry.code.size()));
    const auto found = listed.find(code);
    QVERIFY2(found != listed.end(), qPrintable(code));
    QCOMPARE(found->second, ShownAs(entry.keySequence));
  }
}

}  // namespace

class HelpFileTest : public QObject {
  Q_OBJECT

 private slots:
  void everyContextNumberHasATopic_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("heading");
    QTest::newRow("contents") << 1 << Words().headings[0];
    QTest::newRow("options dialog") << 4 << Words().headings[1];
    QTest::newRow("code list") << 10 << Words().headings[2];
    QTest::newRow("custom code dialog") << 12 << Words().headings[3];
  }
  void everyContextNumberHasATopic() {
    QFETCH(int, context);
    QFETCH(QString, heading);
    const std::optional<QString> topic = HelpTopicHtml(HelpDocument(), context);
    QVERIFY(topic.has_value());
    // The heading must be the first text of its topic; finding it further down is not enough.
    QVERIFY(PlainText(*topic).startsWith(heading));
  }

  void linksLeadToTopicsThatExist() {
    const QString document = HelpDocument();
    const QRegularExpression link(QStringLiteral("href=\"#context-(\\d+)\""));
    int links = 0;
    for (const QRegularExpressionMatch& match : link.globalMatch(document)) {
      ++links;
      QVERIFY2(HelpTopicHtml(document, match.captured(1).toInt()).has_value(),
               qPrintable(match.captured(0)));
    }
    // Without a lower limit the test would pass when the pattern matched nothing, since the loop
    // would then check nothing.
    QVERIFY(links >= 3);
  }

  void codeListShowsEveryBuiltInCodeAndWhatItTypes() {
    CheckCodeList(QStringLiteral("code"), BuiltInCodes());
  }

  void codeListShowsTheWabunTableBesideTheInternationalOne() {
    CheckCodeList(QStringLiteral("wabun-code"), WabunCodes());
  }

  // The signs of the international table that type something else in wabun
  // mode: each with what it types in either mode, and none left out.
  void codeListShowsTheSignsThatChangeInWabunMode() {
    const std::optional<QString> topic = HelpTopicHtml(HelpDocument(), 10);
    QVERIFY(topic.has_value());
    const QRegularExpression row(
        QStringLiteral("<td class=\"sign-code\">([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td>"));
    std::map<QString, std::pair<QString, QString>> listed;
    for (const QRegularExpressionMatch& match : row.globalMatch(*topic)) {
      // What the wabun column names comes first; a word in brackets may follow it.
      listed[match.captured(1)] = {PlainText(match.captured(2)), PlainText(match.captured(3)).section(' ', 0, 0)};
    }
    std::map<QString, std::pair<QString, QString>> expected;
    for (const BuiltInCode& entry : BuiltInCodes()) {
      const std::string_view kana = WabunKeySequence(entry.code);
      const bool letter = entry.keySequence.size() == 1 && entry.keySequence[0] >= 'a' && entry.keySequence[0] <= 'z';
      if (kana.empty() || letter) continue;
      expected[QString::fromUtf8(entry.code.data(), static_cast<qsizetype>(entry.code.size()))] = {
          ShownAs(entry.keySequence), ShownAs(kana)};
    }
    QCOMPARE(expected.size(), std::size_t{7});
    QVERIFY(listed == expected);
  }

  void codeListSaysHowToEnterAndLeaveWabunMode() {
    const std::optional<QString> topic = HelpTopicHtml(HelpDocument(), 10);
    QVERIFY(topic.has_value());
    const std::map<QString, QString> listed = TableRows(*topic, QStringLiteral("mode-code"));
    const std::map<QString, QString> expected{
        {QString::fromUtf8(kWabunEnterCode.data(), kWabunEnterCode.size()), Words().wabun},
        {QString::fromUtf8(kWabunLeaveCode.data(), kWabunLeaveCode.size()), Words().international},
    };
    // Comparing whole maps also rejects a surplus row of this class.
    QVERIFY(listed == expected);
    // And they do what the list says, on either source.
    modMorse data;
    // The code to enter goes through ApplyControlCode and the code to leave through TranslateCode,
    // on the same data. The first check must hold before the second says anything, as a fresh mode
    // might not be Wabun anyway.
    ApplyControlCode(data, std::string(kWabunEnterCode));
    QVERIFY(data.mode.wabun);
    TranslateCode(data, std::string(kWabunLeaveCode));
    QVERIFY(!data.mode.wabun);
  }

  void codeListShowsTheFiveControlCodes() {
    const std::optional<QString> topic = HelpTopicHtml(HelpDocument(), 10);
    QVERIFY(topic.has_value());
    const std::map<QString, QString> listed = TableRows(*topic, QStringLiteral("control-code"));
    const std::map<QString, QString> expected{
        {QStringLiteral("･-"), QStringLiteral("Alt")},
        {QStringLiteral("-･-･"), QStringLiteral("Ctrl")},
        {QStringLiteral("･"), Words().sendingOnOff},
        {QStringLiteral("･-･･"), Words().shiftLock},
        {QStringLiteral("･･･"), QStringLiteral("Shift")},
    };
    QVERIFY(listed == expected);
    // And they do what the list says.
    modMorse data;
    // One data serves all the calls, so each flag is read right after its own code. "･-･･" and
    // "･･･" are told apart by the flag they set, ShiftLock or ShiftOnce.
    QCOMPARE(ApplyControlCode(data, "･"), std::int16_t{1});
    QCOMPARE(ApplyControlCode(data, "･-"), std::int16_t{0});
    QVERIFY(data.modifiers.AltOnce);
    ApplyControlCode(data, "-･-･");
    QVERIFY(data.modifiers.CtrlOnce);
    ApplyControlCode(data, "･-･･");
    QVERIFY(data.modifiers.ShiftLock);
    ApplyControlCode(data, "･･･");
    QVERIFY(data.modifiers.ShiftOnce);
  }

  // The contents give the times a first start uses, as the program has them.
  void contentsGiveTheFirstStartTimes() {
    const std::optional<QString> topic = HelpTopicHtml(HelpDocument(), 1);
    QVERIFY(topic.has_value());
    // Line breaks and spacing in the help may vary, so all blanks go before the search. The
    // templates in Words() must therefore hold none: a single blank there would never match.
    const QString text = PlainText(*topic).remove(QRegularExpression(QStringLiteral("\\s")));
    // Each arg() fills the lowest marker left, so the order must be dash, gap, wait. Were the
    // values 100, 200 and 300, the English would become
    // "Dashlength100ms,Inter-charactergap200msandWait300ms".
    const QString times = Words().firstStartTimes.arg(kFirstRunSettings.TooLength)
                              .arg(kFirstRunSettings.CharGap)
                              .arg(kFirstRunSettings.Wait);
    QVERIFY2(text.contains(times), qPrintable(times));
  }
};

QTEST_MAIN(HelpFileTest)
#include "help_file_test.moc"
