// frmSound: the settings of what keying sounds and shows, reached from the
// options dialog; its test tone; OK keeping them in brellix.ini.

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

#include "main_window_rig.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_tone_player.h"
#include "store/extra_settings.h"
#include "ui/frm_option.h"
#include "ui/frm_sound.h"
#include "when_modal_opens.h"

using namespace brellix;

namespace {

// The key under which the fake file system holds the settings file. Tests read it back and also
// plant a damaged file there, so it has to equal the path that loading and saving use.
const std::string kExtraSettingsPath = "/opt/brellix/brellix.ini";

// An absent file gives "(none)" and not an empty string, so a test can tell "never written" from
// "written empty".
std::string FileText(const FakeFileSystem& files, const std::string& path) {
  const auto found = files.files.find(path);
  return found == files.files.end() ? std::string("(none)") : std::string(found->second.begin(), found->second.end());
}

// The dialog works on the members declared above it. Members are destroyed in reverse order, so
// dialog stays last: it then ends while its data, files, boxes and player still exist.
struct SoundRig {
  FakeFileSystem files;
  RecordingModalBoxes boxes;
  RecordingTonePlayer player;
  modMorse data;
  std::unique_ptr<frmSound> dialog;

  // An empty openFailure lets the player open; a filled one makes opening fail with that reason.
  // The dialog is shown without blocking, so a test can click and then look at the results in
  // plain sequence.
  explicit SoundRig(Reason openFailure = {}, bool withPlayer = true) : player(std::move(openFailure)) {
    dialog = std::make_unique<frmSound>(data, SoundDialogFacilities{files, boxes, withPlayer ? &player : nullptr});
    dialog->show();
  }
  template <typename T>
  T* Find(const char* name) const {
    return FindIn<T>(dialog.get(), QString::fromLatin1(name));
  }
  // click() does nothing on a disabled button, so the button has to be enabled for the click to
  // count.
  void Click(const char* button) const { Find<QPushButton>(button)->click(); }
};

}  // namespace

// QtTest runs each private slot as a test of its own, so a new slot needs no registration. The
// slots build their own dialog and fakes and share no state, so their order does not matter.
class FrmSoundTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsShowTheSettingsWithinTheirRanges() {
    modMorse data;
    // LetterSound is left at its default, so one box is expected unticked between two ticked ones.
    // 820 and 35 lie inside the spin boxes' ranges; a value outside would be clamped and the
    // comparison would fail.
    data.extras = ExtraSettings{.Sidetone = true, .SidetonePitch = 820, .SidetoneVolume = 35, .TypedLine = true};
    FakeFileSystem files;
    RecordingModalBoxes boxes;
    frmSound dialog(data, {files, boxes, nullptr});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("音と表示"));
    QVERIFY(FindIn<QCheckBox>(&dialog, "chkSidetone")->isChecked());
    QVERIFY(!FindIn<QCheckBox>(&dialog, "chkLetterSound")->isChecked());
    QVERIFY(FindIn<QCheckBox>(&dialog, "chkTypedLine")->isChecked());
    auto* pitch = FindIn<QSpinBox>(&dialog, "txtPitch");
    auto* volume = FindIn<QSpinBox>(&dialog, "txtVolume");
    QCOMPARE(pitch->value(), 820);
    QCOMPARE(volume->value(), 35);
    QCOMPARE(pitch->minimum(), 400);
    QCOMPARE(pitch->maximum(), 1000);
    QCOMPARE(volume->minimum(), 0);
    QCOMPARE(volume->maximum(), 100);
    QVERIFY2(!FindIn<QPushButton>(&dialog, "cmdTestTone")->isEnabled(), "no player: nothing to test");
    // Only direct children are checked, which leaves out the parts Qt itself builds inside a spin
    // box.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
    }
  }

  // OK keeps the five settings in brellix.ini and the program; Cancel keeps nothing.
  void okKeepsTheSettingsCancelKeepsNothing() {
    SoundRig cancelled;
    cancelled.Find<QCheckBox>("chkSidetone")->click();
    cancelled.Click("cmdCancel");
    QCOMPARE(cancelled.data.extras, ExtraSettings{});
    // Cancel leaves no file at all, not even one holding the defaults.
    QCOMPARE(FileText(cancelled.files, kExtraSettingsPath), std::string("(none)"));

    SoundRig rig;
    rig.Find<QCheckBox>("chkSidetone")->click();
    rig.Find<QSpinBox>("txtPitch")->setValue(700);
    rig.Find<QSpinBox>("txtVolume")->setValue(80);
    rig.Find<QCheckBox>("chkLetterSound")->click();
    rig.Find<QCheckBox>("chkTypedLine")->click();
    rig.Click("cmdOK");
    QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
    const ExtraSettings kept{.Sidetone = true, .SidetonePitch = 700, .SidetoneVolume = 80, .LetterSound = true,
                             .TypedLine = true};
    QCOMPARE(rig.data.extras.Sidetone, kept.Sidetone);
    QCOMPARE(rig.data.extras.SidetonePitch, kept.SidetonePitch);
    QCOMPARE(rig.data.extras.SidetoneVolume, kept.SidetoneVolume);
    QCOMPARE(rig.data.extras.LetterSound, kept.LetterSound);
    QCOMPARE(rig.data.extras.TypedLine, kept.TypedLine);
    // The whole text is compared, so the heading line, the order of the keys, 1 for true and the
    // final line break are all fixed here.
    QCOMPARE(FileText(rig.files, kExtraSettingsPath),
             std::string("# Brellix: settings beyond wendix.dat\nSidetone=1\nSidetonePitch=700\nSidetoneVolume=80\n"
                         "LetterSound=1\nTypedLine=1\n"));
    QVERIFY(rig.boxes.messages().empty());
  }

  // A brellix.ini that does not read is kept: OK says why and the dialog stays.
  void aDamagedFileIsKeptAndOkSaysWhy() {
    SoundRig rig;
    rig.files.files[kExtraSettingsPath] = {'S', 'i', 'd', 'e', 't', 'o', 'n', 'e', '=', '9', '\n'};
    // The load fills the same data the open dialog works on, so OK meets fileUnread. The 9 given
    // for the on/off setting Sidetone is what makes the file unreadable.
    LoadExtraSettings(rig.data.extras, rig.files);
    QVERIFY(rig.data.extras.fileUnread);
    rig.Find<QCheckBox>("chkTypedLine")->click();
    rig.Click("cmdOK");
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QVERIFY(rig.dialog->isVisible());
    // A refused OK leaves memory as unchanged as the file: the tick stays in the dialog only.
    QVERIFY(!rig.data.extras.TypedLine);
    QCOMPARE(FileText(rig.files, kExtraSettingsPath), std::string("Sidetone=9\n"));
  }

  // The test button plays the sidetone at the pitch and volume shown, for a second.
  void testButtonPlaysTheSidetoneForASecond() {
    SoundRig rig;
    rig.Find<QSpinBox>("txtPitch")->setValue(880);
    rig.Find<QSpinBox>("txtVolume")->setValue(20);
    rig.Click("cmdTestTone");
    QCOMPARE(rig.player.calls(), (std::vector<std::string>{"open", "on 880 20"}));
    QVERIFY(!rig.Find<QPushButton>("cmdTestTone")->isEnabled());
    // qWait keeps the event loop running, so an "off" that came too early would show up here as a
    // third call.
    QTest::qWait(kTestToneMilliseconds / 2);
    QCOMPARE(rig.player.calls().size(), std::size_t{2});
    // Polls until the third call arrives; three times the tone's length is only the upper limit,
    // leaving room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(rig.player.calls().size(), std::size_t{3}, kTestToneMilliseconds * 3);
    QCOMPARE(rig.player.calls().back(), std::string("off"));
    QVERIFY(rig.Find<QPushButton>("cmdTestTone")->isEnabled());
    rig.Click("cmdTestTone");  // the stream stays open for the next test
    rig.Click("cmdCancel");    // and the dialog's end stops the tone and closes it
    QCOMPARE(rig.player.calls(),
             (std::vector<std::string>{"open", "on 880 20", "off", "on 880 20", "off", "close"}));
    QVERIFY2(rig.data.extras == ExtraSettings{}, "the test keeps nothing");
  }

  // The failed attempt is itself recorded as "open", but neither "on" nor, at the dialog's end,
  // "close" may follow it.
  void testButtonWithoutASoundServerSaysWhy() {
    SoundRig rig(Reason("接続が拒否されました"));
    rig.Click("cmdTestTone");
    QCOMPARE(rig.boxes.messages().size(), std::size_t{1});
    QVERIFY(rig.boxes.messages()[0].text.find("接続が拒否されました") != std::string::npos);
    QCOMPARE(rig.player.calls(), std::vector<std::string>{"open"});
    rig.Click("cmdCancel");
    QVERIFY2(rig.player.calls() == std::vector<std::string>{"open"}, "nothing to close");
  }

  // The options dialog's button opens it; its OK has the main window show the typed line.
  void theOptionsDialogOpensItAndItsOkReachesTheMainWindow() {
    MainWindowRig main;
    RecordingTonePlayer player;
    bool opened = false;
    main.data.extras.TypedLine = false;
    PlugInOptionDialog(*main.window, main.data, {main.sampler, main.clock, main.clock, main.pump}, main.files,
                       main.boxes, nullptr, &player);
    // Each handler is set before the click or trigger that opens its dialog, because that call
    // does not return while the dialog is open. A failed QCOMPARE in here leaves only the lambda,
    // so opened carries the result out to the test.
    testing::WhenModalOpens([&](QWidget* options) {
      QCOMPARE(options->objectName(), QStringLiteral("frmOption"));
      auto* sound = FindIn<QPushButton>(options, QStringLiteral("cmdSound"));
      QCOMPARE(sound->text(), QStringLiteral("音と表示(&F)"));
      testing::WhenModalOpens([&](QWidget* dialog) {
        opened = dialog->objectName() == QStringLiteral("frmSound");
        FindIn<QCheckBox>(dialog, QStringLiteral("chkTypedLine"))->click();
        FindIn<QPushButton>(dialog, QStringLiteral("cmdTestTone"))->click();
        FindIn<QPushButton>(dialog, QStringLiteral("cmdOK"))->click();
      });
      sound->click();
    });
    main.Trigger("Menu_Option");
    QVERIFY(opened);
    QVERIFY(main.data.extras.TypedLine);
    // OK comes while the tone still sounds, so ending the dialog gives "off" and then "close",
    // just as Cancel does.
    QCOMPARE(player.calls(), (std::vector<std::string>{"open", "on 600 50", "off", "close"}));
  }
};

QTEST_MAIN(FrmSoundTest)
#include "frm_sound_test.moc"
