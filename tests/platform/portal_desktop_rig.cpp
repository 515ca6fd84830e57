#include "portal_desktop_rig.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "platform/wayland/compositor_keymap.h"

namespace brellix::portal_test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPollStep{50};
constexpr int kEventSlice = 20;  // ms of events processed at a time

}  // namespace

bool WaitFor(const std::function<bool()>& done, milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSlice);
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

void ProcessEventsFor(milliseconds time) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < time.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSlice);
}

bool OnBus(const char* name) {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(name));
}

e2e::ChildProcess StartService(const std::vector<std::string>& argv, const char* busName) {
  e2e::ChildProcess service = e2e::ChildProcess::Spawn(argv);
  if (!WaitFor([busName] { return OnBus(busName); })) {
    throw std::runtime_error(argv.front() + " did not take " + busName + " on the session bus");
  }
  return service;
}

std::unique_ptr<PortalKeySender> StartSender(milliseconds consentTimeout) {
  CompositorKeymap::OpenResult keymap = CompositorKeymap::Open();
  if (!keymap.keymap) ADD_FAILURE() << keymap.error;
  if (!keymap.keymap) return nullptr;
  PortalSessionOptions options;
  options.consentTimeout = consentTimeout;
  PortalKeySender::OpenResult opened = PortalKeySender::Start(std::move(keymap.keymap), options);
  if (!opened.sender) ADD_FAILURE() << opened.error;
  return std::move(opened.sender);
}

bool FocusedLineEdit::Show() {
  edit_.setObjectName(QStringLiteral("target"));
  edit_.resize(400, 40);
  edit_.show();
  edit_.activateWindow();
  edit_.setFocus();
  return WaitFor([this] { return edit_.hasFocus() && QApplication::focusWindow() != nullptr; });
}

}  // namespace brellix::portal_test
