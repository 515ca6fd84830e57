#pragma once
// Acting on a modal box from inside its own event loop, for window tests:
//
//   WhenModalOpens([&](QWidget* modal) {
//     auto* box = qobject_cast<QMessageBox*>(modal);
//     QVERIFY(box != nullptr);   // a failure returns early, and the box still closes
//     box->button(QMessageBox::Yes)->click();
//   });
//   boxes.ShowMessage(...);      // opens the box; returns once it is closed

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace brellix::testing {

// How often the next modal box is looked for, and how long before giving up,
// so that a watch for a box that never opens cannot act in a later test.
inline constexpr int kModalPollMs = 10;
inline constexpr int kModalWaitMs = 10000;

// Runs `act` on the next modal box once it is open. Whatever `act` does, a
// failing check included, a box still open afterwards is closed (a dialog is
// rejected), so the call that opened it returns and the test never hangs.
inline void WhenModalOpens(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  auto waited = std::make_shared<QElapsedTimer>();
  waited->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), waited] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr && waited->elapsed() < kModalWaitMs) return;
    poll->stop();
    poll->deleteLater();
    if (modal == nullptr) return;
    const QPointer<QWidget> box(modal);
    act(modal);
    if (box == nullptr || !box->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(box.data())) {
      dialog->reject();
    } else {
      box->close();
    }
  });
  poll->start(kModalPollMs);
}

// The texts of a box's standard buttons, in the order of the buttons' values
// (OK, Yes, No, Cancel), e.g. "はい(&Y) いいえ(&N)".
inline QString StandardButtonTexts(const QWidget* box) {
  const auto* buttons = box->findChild<QDialogButtonBox*>();
  if (buttons == nullptr) return QString();
  QStringList texts;
  for (unsigned bit = 1; bit != 0; bit <<= 1) {
    const auto which = static_cast<QDialogButtonBox::StandardButton>(bit);
    if (buttons->standardButtons().testFlag(which)) texts << buttons->button(which)->text();
  }
  return texts.join(' ');
}

}  // namespace brellix::testing
