// Every message box and text-input box of the three windows, shown by the Qt
// boxes the program uses: the buttons are named in Japanese, as the desktop's
// Japanese programs name them.

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "main_window_rig.h"
#include "platform/keying_preparation.h"
#include "platform/qt/qt_modal_boxes.h"
#include "store/settings.h"
#include "ui/frm_add_code.h"
#include "ui/frm_option.h"
#include "when_modal_opens.h"

using namespace brellix;
using brellix::testing::StandardButtonTexts;
using brellix::testing::WhenModalOpens;

namespace {

const QString kOk = QStringLiteral("OK");
const QString kYesNo = QStringLiteral("はい(&Y) いいえ(&N)");
const QString kOkCancel = QStringLiteral("OK ｷｬﾝｾﾙ");

// A desktop whose key sources and typing cannot be readied.
struct UnreadyDesktop : KeyingPreparation {
  Reason PrepareKeying() override { return "入力デバイスを読む権限がありません。"; }
  void KeyingEnded() override {}
  Reason PrepareSampling() override { return "入力デバイスを読む権限がありません。"; }
};

// The main window with the Qt boxes and both dialogs plugged in, as the program has it.
struct Rig {
  QtModalBoxes qtBoxes;
  MainWindowRig main{true, &qtBoxes};
  UnreadyDesktop unready;

  Rig() {
    PlugInOptionDialog(*main.window, main.data, {main.sampler, main.clock, main.clock, main.pump}, main.files,
                       qtBoxes);
    main.window->SetAddCodeDialogOpener(
        AddCodeDialogOpener(*main.window, main.data.customCodes, main.files, qtBoxes));
  }

  // The buttons of every message box and text-input box shown while `run` runs, in
  // order. Each box is answered: a text box with "zzz" and OK, a question with Yes,
  // any other box with OK.
  static QStringList ButtonsOfBoxes(const std::function<void()>& run) {
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      const bool isBox = qobject_cast<QMessageBox*>(box) != nullptr || qobject_cast<QInputDialog*>(box) != nullptr;
      if (!isBox || !box->isVisible()) return;
      shown << StandardButtonTexts(box);
      Answer(box);
    });
    watch.start(brellix::testing::kModalPollMs);
    run();
    return shown;
  }

  // The same for the boxes that `act` shows from inside the dialog that the menu
  // command opens; the dialog is closed afterwards.
  QStringList ButtonsOfBoxesIn(const char* command, const std::function<void(QWidget*)>& act) {
    return ButtonsOfBoxes([&] {
      WhenModalOpens(act);
      main.Trigger(command);
    });
  }

  static void Answer(QWidget* box) {
    if (auto* input = qobject_cast<QInputDialog*>(box)) {
      input->setTextValue(QStringLiteral("zzz"));
      input->accept();
    } else if (auto* message = qobject_cast<QMessageBox*>(box)) {
      QAbstractButton* yes = message->button(QMessageBox::Yes);
      (yes != nullptr ? yes : message->button(QMessageBox::Ok))->click();
    }
  }
};

void Click(QWidget* dialog, const char* button) { FindIn<QPushButton>(dialog, button)->click(); }

}  // namespace

class BoxButtonsTest : public QObject {
  Q_OBJECT

 private slots:
  void mainWindowBoxesHaveJapaneseButtons() {
    Rig rig;
    QCOMPARE(Rig::ButtonsOfBoxes([&] { rig.main.Trigger("Help_Version"); }), QStringList{kOk});

    rig.main.tray.available = false;
    QCOMPARE(Rig::ButtonsOfBoxes([&] { rig.main.Trigger("Menu_Icon"); }), QStringList{kOk});

    rig.main.window->SetKeyingPreparation(&rig.unready);
    QCOMPARE(Rig::ButtonsOfBoxes([&] { rig.main.Trigger("Menu_Start"); }), QStringList{kOk});
    rig.main.window->SetKeyingPreparation(nullptr);

    // A failed send: a ton keyed on Shift, and the sender fails. It opens no box
    // (a box would wait for OK): the message passes without one.
    rig.main.sender.FailWith("入力先のｳｨﾝﾄﾞｳがありません。");
    rig.main.Script({}, 2);
    rig.main.Script({false, true, false}, 2);
    rig.main.Script({}, 1);  // and up from then on
    rig.main.pump.onPump = [&](int turn) {
      rig.main.clock.Set(rig.main.clock.Now() + 20);
      if (turn > 50) rig.main.Trigger("Menu_Stop");
    };
    const QStringList failedSend = Rig::ButtonsOfBoxes([&] { rig.main.Trigger("Menu_Start"); });
    QCOMPARE(rig.main.sender.sends().size(), std::size_t{1});
    QCOMPARE(failedSend, QStringList{});
    QCOMPARE(rig.main.messages.shown().size(), std::size_t{1});
  }

  void optionDialogBoxesHaveJapaneseButtons() {
    Rig rig;
    rig.main.files.replaceFailure = "ﾌｫﾙﾀﾞは読み取り専用です。";
    QCOMPARE(rig.ButtonsOfBoxesIn("Menu_Option", [](QWidget* dialog) { Click(dialog, "cmdOK"); }),
             QStringList{kOk});

    PlugInOptionDialog(*rig.main.window, rig.main.data,
                       {rig.main.sampler, rig.main.clock, rig.main.clock, rig.main.pump}, rig.main.files,
                       rig.qtBoxes, &rig.unready);
    QCOMPARE(rig.ButtonsOfBoxesIn("Menu_Option", [](QWidget* dialog) { Click(dialog, "cmdTestStart"); }),
             QStringList{kOk});
  }

  void customCodeDialogBoxesHaveJapaneseButtons() {
    Rig rig;
    rig.main.data.customCodes = CustomCodeTable{{"-"}, {"abc"}};
    const auto add = [](QWidget* dialog, const char* sign, const char* text) {
      Click(dialog, sign);
      FindIn<QLineEdit>(dialog, "txtChar")->setText(QString::fromUtf8(text));
      Click(dialog, "cmdAdd");
    };
    const auto rightClickFind = [](QWidget* dialog) {
      QTest::mouseClick(FindIn<QPushButton>(dialog, "cmdFind"), Qt::RightButton);
    };
    const auto removeFirstRow = [](QWidget* dialog) {
      FindIn<QListWidget>(dialog, "lstCode")->setCurrentRow(0);
      Click(dialog, "cmdRemove");
    };
    const struct {
      const char* what;
      std::function<void(QWidget*)> act;
      QStringList buttons;
    } cases[] = {
        {"the 101st sign",
         [](QWidget* dialog) {
           FindIn<QLineEdit>(dialog, "txtCode")->setText(QString(100, QLatin1Char('-')));
           Click(dialog, "cmdToo");
         },
         {kOk}},
        {"a code in use", [&](QWidget* dialog) { add(dialog, "cmdToo", "x"); }, {kOk}},
        {"a text code page 932 lacks", [&](QWidget* dialog) { add(dialog, "cmdTon", "a—b"); }, {kOk}},
        {"a malformed text", [&](QWidget* dialog) { add(dialog, "cmdTon", "{abc"); }, {kOk}},
        // No search text yet: the search box, then the end of the list, then nothing found.
        {"the search", rightClickFind, {kOkCancel, kYesNo, kOk}},
        {"a search in an empty list",
         [&](QWidget* dialog) {
           removeFirstRow(dialog);
           rightClickFind(dialog);
         },
         {kOk}},
        {"a failed save",
         [&](QWidget* dialog) {
           rig.main.files.replaceFailure = "ﾌｫﾙﾀﾞは読み取り専用です。";
           Click(dialog, "cmdOK");
         },
         {kOk}},
        {"a failed delete",
         [&](QWidget* dialog) {
           rig.main.files.files["/opt/brellix/custom.dat"] = {1, 0, 0, 0};
           rig.main.files.deleteFailure = "ﾌｫﾙﾀﾞは読み取り専用です。";
           removeFirstRow(dialog);
           Click(dialog, "cmdOK");
         },
         {kOk}},
    };
    for (const auto& c : cases) {
      const QStringList shown = rig.ButtonsOfBoxesIn("Menu_AddCode", c.act);
      QVERIFY2(shown == c.buttons, qPrintable(QString::fromUtf8(c.what) + ": " + shown.join(" | ")));
    }
  }
};

QTEST_MAIN(BoxButtonsTest)
#include "box_buttons_test.moc"
