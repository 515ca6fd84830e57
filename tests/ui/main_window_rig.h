#pragma once
// The main window with every outside facility faked, for window tests.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <memory>

#include "engine/morse_data.h"
#include "fake_notification_icon.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_help_viewer.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"
#include "ui/frm_morse.h"

namespace brellix {

// The child of the widget with the name; a missing one ends the test run.
template <typename T>
T* FindIn(const QWidget* parent, const QString& name) {
  T* found = parent->findChild<T*>(name);
  if (found == nullptr) qFatal("no child named %s", qPrintable(name));
  return found;
}

// The window with every outside facility faked; the pump runs the test's actions
// in the keying loop's turns, as the real pump runs menu commands.
struct MainWindowRig {
  ScriptedKeyStateSampler sampler;
  FakeClock clock;
  RecordingEventPump pump;
  RecordingKeySender sender;
  RecordingModalBoxes boxes;
  RecordingPassingMessages messages;
  FakeFileSystem files;
  RecordingHelpViewer help;
  FakeNotificationIcon tray;
  modMorse data;
  std::unique_ptr<frmMorse> window;

  // A window loaded and shown, as at program start; or only made, to load later.
  // Its boxes are the recording ones, or `shownBoxes` when given.
  explicit MainWindowRig(bool loadAndShow = true, ModalBoxes* shownBoxes = nullptr) {
    clock.Set(100000);
    ModalBoxes& usedBoxes = shownBoxes != nullptr ? *shownBoxes : boxes;
    window = std::make_unique<frmMorse>(
        data, MainWindowFacilities{KeyingFacilities{sampler, clock, clock, pump, sender, usedBoxes, messages},
                                   files, help, tray});
    if (!loadAndShow) return;
    window->Load();
    window->show();
  }

  template <typename T>
  T* Find(const char* name) const {
    return FindIn<T>(window.get(), QString::fromLatin1(name));
  }
  QString Caption(const char* label) const { return Find<QLabel>(label)->text(); }
  void Trigger(const char* action) const { Find<QAction>(action)->trigger(); }
  // Opens the main menu as the user does, so that its enabling runs, then closes it.
  void OpenMainMenu() const {
    QMenu* menu = Find<QMenu>("Menu_Top");
    menu->popup(QPoint(0, 0));
    menu->hide();
  }
  bool Enabled(const char* action) const { return Find<QAction>(action)->isEnabled(); }
  void Script(const KeySample& sample, int passes) {
    for (int i = 0; i < passes; ++i) sampler.Script(sample);
  }
};

}  // namespace brellix
