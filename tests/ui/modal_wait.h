#pragma once
// Window tests drive a modal box or dialog from inside its own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace brellix {

// Runs `act` on the modal box or dialog once it is open, from inside its own event loop.
inline void WhenModalOpens(std::function<void(QWidget*)> act) {
  constexpr int kPollMs = 10;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
  });
  poll->start(kPollMs);
}

}  // namespace brellix
