#include "portal_desktop_rig.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "platform/wayland/compositor_keymap.h"

namespace brellix::portal_test {
namespace {

using std::chrono::milliseconds;

constexpr const char* kPortal = "/usr/libexec/xdg-desktop-portal";
constexpr milliseconds kPollStep{50};
constexpr int kEventSlice = 20;  // ms of events processed at a time

// True while the process owns the name on the application's session bus.
bool OwnedBy(const char* name, pid_t pid) {
  const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(QString::fromLatin1(name));
  return owner.isValid() && static_cast<pid_t>(owner.value()) == pid;
}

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

void WaitForSocket(const std::filesystem::path& socket, e2e::ChildProcess& owner, const std::string& what,
                   const std::filesystem::path& log) {
  const auto failure = [&](const std::string& how) {
    return std::runtime_error(what + " " + how + (log.empty() ? std::string() : ":\n" + e2e::ReadWholeFile(log)));
  };
  for (int i = 0; !std::filesystem::exists(socket); ++i) {
    if (!owner.Running()) throw failure("exited at start");
    if (i * kPollStep > kStartLimit) throw failure("opened no socket");
    std::this_thread::sleep_for(kPollStep);
  }
}

void ProcessEventsFor(milliseconds time) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < time.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSlice);
}

bool OnBus(const char* name) {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(name));
}

e2e::ChildProcess StartService(const std::vector<std::string>& argv, const char* busName,
                               const std::vector<std::string>& extraEnvironment) {
  e2e::ChildProcess service = e2e::ChildProcess::Spawn(argv, extraEnvironment);
  // The bus may have started one of its own first, for a desktop service that
  // asked for the name; calls sent to that one fail once ours replaces it.
  if (!WaitFor([&] { return OwnedBy(busName, service.Pid()) || !service.Running(); }) || !service.Running()) {
    throw std::runtime_error(argv.front() + " did not take " + busName + " on the session bus");
  }
  return service;
}

e2e::ChildProcess StartPortalFrontend(const std::vector<std::string>& extraEnvironment) {
  return StartService({kPortal, "--replace"}, "org.freedesktop.portal.Desktop", extraEnvironment);
}

void ExpectAsciiTypedAndAKanaRefusedWhole(PortalKeySender& sender, const FocusedLineEdit& edit) {
  const std::string before = edit.Text();
  SendResult sent = sender.Send({KeyStroke::Char(U'a'), KeyStroke::Char(U'b'), KeyStroke::Char(U'c')});
  EXPECT_TRUE(sent.ok) << sent.reason;
  sent = sender.Send({KeyStroke::Char(U'x', kShiftBit)});
  EXPECT_TRUE(sent.ok) << sent.reason;
  ProcessEventsFor(kSettle);
  EXPECT_EQ(edit.Text(), before + "abcX");

  sent = sender.Send({KeyStroke::Char(U'd'), KeyStroke::Char(U'あ')});
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(JapaneseText(sent.reason), "デスクトップのキー配列にない文字のため、ﾎﾟｰﾀﾙでは入力できません: あ");
  ProcessEventsFor(kSettle);
  EXPECT_EQ(edit.Text(), before + "abcX");  // not even the d before it
}

std::unique_ptr<PortalKeySender> StartSender(milliseconds consentTimeout, KeyStateSampler* userKeys) {
  CompositorKeymap::OpenResult keymap = CompositorKeymap::Open();
  if (!keymap.keymap) ADD_FAILURE() << keymap.error;
  if (!keymap.keymap) return nullptr;
  PortalSessionOptions options;
  options.consentTimeout = consentTimeout;
  options.userKeys = userKeys;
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
