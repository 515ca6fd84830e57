// The portal sender on GNOME: gnome-shell headless on a virtual monitor,
// xdg-desktop-portal with its GNOME backend, a system bus of the test's own
// (the shell asks it for the login manager and finds none), and a Qt Wayland
// line edit of the test's own with the focus. GNOME asks the user's consent
// for every session; a helper answers the dialog through the accessibility
// bus, as a user would with the mouse. Every key of a new session arrives,
// its first too, and a kana the compositor's keymap lacks is refused whole.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness.h"
#include "portal_desktop_rig.h"

namespace brellix {
namespace {

namespace fs = std::filesystem;
using namespace portal_test;
using std::chrono::milliseconds;

constexpr const char* kSocketName = "brellix-gnome";
constexpr const char* kGnomeBackend = "/usr/libexec/xdg-desktop-portal-gnome";
constexpr const char* kPortal = "/usr/libexec/xdg-desktop-portal";
constexpr milliseconds kPollStep{50};
constexpr milliseconds kConsentTimeout{30000};
constexpr int kAnswererTimeoutSeconds = 30;
// The shell opens its Overview at start; a pause between the two Escapes that
// leave it keeps them apart.
constexpr milliseconds kBetweenEscapes{300};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("gnome desktop: " + what); }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WaitForSocket(const fs::path& socket, e2e::ChildProcess& owner, const std::string& what, const fs::path& log) {
  for (int i = 0; !fs::exists(socket); ++i) {
    if (!owner.Running()) Fail(what + " exited at start:\n" + ReadWhole(log));
    if (i * kPollStep > kStartLimit) Fail(what + " opened no socket:\n" + ReadWhole(log));
    std::this_thread::sleep_for(kPollStep);
  }
}

// gnome-shell, its system bus and the portals; the Qt application is made once
// the shell is up. Every file of the session is in a folder of its own: the
// services the session bus starts are told so too.
class GnomeDesktop {
 public:
  GnomeDesktop() {
    char pattern[] = "/tmp/brellix-gnome-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Fail("mkdtemp failed");
    folder_ = pattern;
    const fs::path runtime = folder_ / "run";
    for (const char* dir : {"run", "home", "config", "data", "cache"}) fs::create_directory(folder_ / dir);
    ::chmod(runtime.c_str(), 0700);
    const std::vector<std::pair<std::string, std::string>> session = {
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"HOME", (folder_ / "home").string()},
        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
        {"XDG_DATA_HOME", (folder_ / "data").string()},
        {"XDG_CACHE_HOME", (folder_ / "cache").string()},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"XDG_SESSION_TYPE", "wayland"},
        {"WAYLAND_DISPLAY", kSocketName},
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder_ / "system_bus").string()},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
    };
    std::vector<std::string> update = {"dbus-update-activation-environment"};
    for (const auto& [name, value] : session) {
      ::setenv(name.c_str(), value.c_str(), 1);
      update.push_back(name + "=" + value);
    }
    ::unsetenv("DISPLAY");
    if (e2e::ChildProcess::Spawn(update).Wait() != 0) Fail("dbus-update-activation-environment failed");

    const fs::path systemLog = folder_ / "system_bus.log";
    systemBus_ = e2e::ChildProcess::Spawn({"/bin/sh", "-c",
                                           "exec dbus-daemon --nofork --config-file=\"$1\" --address=\"$2\" >\"$3\" 2>&1",
                                           "sh", BRELLIX_PRIVATE_BUS_CONF,
                                           "unix:path=" + (folder_ / "system_bus").string(), systemLog.string()});
    WaitForSocket(folder_ / "system_bus", systemBus_, "the system bus", systemLog);

    const fs::path shellLog = folder_ / "gnome-shell.log";
    shell_ = e2e::ChildProcess::Spawn(
        {"/bin/sh", "-c",
         "exec gnome-shell --headless --wayland --no-x11 --wayland-display=\"$1\" --virtual-monitor 1024x768 "
         ">\"$2\" 2>&1",
         "sh", kSocketName, shellLog.string()},
        {"WAYLAND_DISPLAY="});
    WaitForSocket(runtime / kSocketName, shell_, "gnome-shell", shellLog);
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
  }
  ~GnomeDesktop() {
    portal_.Stop();
    backend_.Stop();
    shell_.Stop();
    systemBus_.Stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // The portals, once the shell offers remote desktop sessions on the bus.
  void StartPortals() {
    if (!WaitFor([] { return OnBus("org.gnome.Mutter.RemoteDesktop"); })) Fail("the shell offers no remote desktop");
    backend_ = StartService({kGnomeBackend}, "org.freedesktop.impl.portal.desktop.gnome");
    portal_ = StartService({kPortal, "--replace"}, "org.freedesktop.portal.Desktop");
  }

 private:
  fs::path folder_;
  e2e::ChildProcess systemBus_;
  e2e::ChildProcess shell_;
  e2e::ChildProcess backend_;
  e2e::ChildProcess portal_;
};

// Answers the next consent dialog, or the next few, while a session starts.
class ConsentAnswerer {
 public:
  explicit ConsentAnswerer(int dialogs)
      : helper_(e2e::ChildProcess::Spawn({"/usr/bin/python3", BRELLIX_CONSENT_ANSWERER, std::to_string(dialogs),
                                          std::to_string(kAnswererTimeoutSeconds)})) {}
  // True once every dialog has been answered.
  bool Answered() { return helper_.Wait() == 0; }

 private:
  e2e::ChildProcess helper_;
};

// A session started with the user's consent; null, with a test failure, when it did not start.
std::unique_ptr<PortalKeySender> StartConsentedSender() {
  ConsentAnswerer answerer(1);
  std::unique_ptr<PortalKeySender> sender = StartSender(kConsentTimeout);
  EXPECT_TRUE(answerer.Answered()) << "the consent dialog was not answered";
  return sender;
}

TEST(PortalOnGnome, EveryKeyOfANewSessionArrivesAndAKanaIsRefusedWhole) {
  {
    std::unique_ptr<PortalKeySender> overview = StartConsentedSender();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(overview->Send({KeyStroke::Named(NamedKey::Escape)}).ok);
    ProcessEventsFor(kBetweenEscapes);
    ASSERT_TRUE(overview->Send({KeyStroke::Named(NamedKey::Escape)}).ok);
    ProcessEventsFor(kSettle);
  }
  FocusedLineEdit edit;
  ASSERT_TRUE(edit.Show()) << "the line edit did not get the focus";

  std::unique_ptr<PortalKeySender> sender = StartConsentedSender();
  ASSERT_NE(sender, nullptr);
  SendResult sent = sender->Send({KeyStroke::Char(U'a'), KeyStroke::Char(U'b'), KeyStroke::Char(U'c')});
  EXPECT_TRUE(sent.ok) << sent.reason;
  sent = sender->Send({KeyStroke::Char(U'x', kShiftBit)});
  EXPECT_TRUE(sent.ok) << sent.reason;
  ProcessEventsFor(kSettle);
  EXPECT_EQ(edit.Text(), "abcX");

  sent = sender->Send({KeyStroke::Char(U'd'), KeyStroke::Char(U'あ')});
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(sent.reason, "デスクトップのキー配列にない文字のため、ﾎﾟｰﾀﾙでは入力できません: あ");
  ProcessEventsFor(kSettle);
  EXPECT_EQ(edit.Text(), "abcX");  // not even the d before it

  // The next keying run's session: its first key arrives too.
  sender.reset();
  sender = StartConsentedSender();
  ASSERT_NE(sender, nullptr);
  sent = sender->Send({KeyStroke::Char(U'd')});
  EXPECT_TRUE(sent.ok) << sent.reason;
  ProcessEventsFor(kSettle);
  EXPECT_EQ(edit.Text(), "abcXd");
}

}  // namespace
}  // namespace brellix

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  try {
    brellix::GnomeDesktop desktop;
    QApplication app(argc, argv);
    desktop.StartPortals();
    return RUN_ALL_TESTS();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
