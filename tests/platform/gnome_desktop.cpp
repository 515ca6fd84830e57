#include "gnome_desktop.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <sstream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/wayland/portal_key_sender.h"
#include "portal_desktop_rig.h"
#include "terminal_target.h"

namespace brellix::wayland_test {
namespace {

namespace fs = std::filesystem;
using namespace portal_test;
using std::chrono::milliseconds;

constexpr const char* kSocketName = "brellix-gnome";
constexpr const char* kGnomeBackend = "/usr/libexec/xdg-desktop-portal-gnome";
constexpr const char* kGnomePortalFile = "/usr/share/xdg-desktop-portal/portals/gnome.portal";
constexpr const char* kIbusDaemon = "/usr/bin/ibus-daemon";
// How long a shell that has opened its socket may take to start its input
// method, and how many starts it gets.
constexpr milliseconds kInputMethodStartLimit{10000};
constexpr int kShellAttempts = 3;
// ibus's engine of plain layouts, as /proc/PID/comm names it.
constexpr const char* kIbusEngine = "ibus-engine-sim";
constexpr milliseconds kPollStep{50};
// How long the services the session bus started may take to go.
constexpr milliseconds kServicesGone{3000};
constexpr milliseconds kConsentTimeout{30000};
constexpr int kAnswererTimeoutSeconds = 30;
// Apart, so that the second Escape finds the first handled.
constexpr milliseconds kBetweenEscapes{300};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("gnome desktop: " + what); }

// A file of /proc; empty when its process went while it was read (the read
// then fails with ESRCH, which the stream throws).
std::string ReadProcFile(const fs::path& path) {
  try {
    return e2e::ReadWholeFile(path);
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The process's parent, or 0 when it is gone (or, with livingOnly, a zombie).
pid_t ParentOf(pid_t pid, bool livingOnly = false) {
  // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
  const std::string stat = ReadProcFile(fs::path("/proc") / std::to_string(pid) / "stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  pid_t ppid = 0;
  if (!(rest >> state >> ppid) || (livingOnly && state == 'Z')) return 0;
  return ppid;
}

// Ends every process the bus started for the desktop (settings, accessibility,
// permission store, ...): SIGTERM, then SIGKILL for what is left after a while.
void StopChildrenOf(pid_t parent) {
  const auto children = [parent] {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (ParentOf(std::stoi(name), /*livingOnly=*/true) == parent) found.push_back(std::stoi(name));
    }
    return found;
  };
  for (pid_t child : children()) ::kill(child, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kServicesGone;
  while (!children().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPollStep);
  for (pid_t child : children()) ::kill(child, SIGKILL);
}

// Whether a process whose parent's parent is the given one has the name (as
// /proc/PID/comm gives it, 15 bytes at most).
bool GrandchildRuns(pid_t grandparent, const std::string& comm) {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ReadProcFile(entry.path() / "comm") != comm + "\n") continue;
    pid_t parent = std::stoi(name);
    for (int up = 0; up < 2 && parent > 1; ++up) parent = ParentOf(parent);
    if (parent == grandparent) return true;
  }
  return false;
}

// Runs the command with its output into the log file.
e2e::ChildProcess SpawnLogged(const std::string& command, std::vector<std::string> arguments, const fs::path& log,
                              const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec " + command + " >\"$0\" 2>&1", log.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return e2e::ChildProcess::Spawn(argv, environment);
}

}  // namespace

GnomeDesktop::GnomeDesktop(GnomeInputMethod inputMethod) : inputMethod_(inputMethod) {
  char pattern[] = "/tmp/brellix-gnome-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) Fail("mkdtemp failed");
  folder_ = pattern;
  const fs::path runtime = folder_ / "run";
  for (const char* dir : {"run", "home", "config", "data", "cache", "out"}) fs::create_directory(folder_ / dir);
  ::chmod(runtime.c_str(), 0700);
  // A session bus of the desktop's own, with the standard services to start on
  // demand: they go with it when the desktop is destroyed.
  const fs::path sessionBus = folder_ / "session_bus";
  const fs::path sessionLog = folder_ / "session_bus.log";
  sessionBus_ = SpawnLogged("dbus-daemon --session --nofork --address=\"$1\"", {"unix:path=" + sessionBus.string()},
                            sessionLog);
  WaitForSocket(sessionBus, sessionBus_, "gnome desktop: the session bus", sessionLog);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + sessionBus.string()).c_str(), 1);

  // GNOME's backend alone, for every portal frontend on this bus: ours, and one
  // the bus starts on demand (the input method's helpers ask for it as the shell
  // starts). Knowing more, a frontend starts every other backend it knows for what
  // GNOME's lacks; they outlive the desktop, and the GTK one takes the name the
  // focus helper needs (wait_for_focused_window.py).
  const fs::path portals = folder_ / "portals";
  fs::create_directory(portals);
  fs::copy_file(kGnomePortalFile, portals / "gnome.portal");

  const fs::path systemBus = folder_ / "system_bus";
  const std::vector<std::pair<std::string, std::string>> session = {
      {"XDG_RUNTIME_DIR", runtime.string()},
      {"HOME", (folder_ / "home").string()},
      {"XDG_CONFIG_HOME", (folder_ / "config").string()},
      {"XDG_DATA_HOME", (folder_ / "data").string()},
      {"XDG_CACHE_HOME", (folder_ / "cache").string()},
      {"XDG_CURRENT_DESKTOP", "GNOME"},
      {"XDG_SESSION_TYPE", "wayland"},
      {"WAYLAND_DISPLAY", kSocketName},
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + systemBus.string()},
      {"LIBGL_ALWAYS_SOFTWARE", "1"},
      {"LANG", "C.UTF-8"},
      {"XDG_DESKTOP_PORTAL_DIR", portals.string()},
  };
  std::vector<std::string> update = {"dbus-update-activation-environment"};
  for (const auto& [name, value] : session) {
    ::setenv(name.c_str(), value.c_str(), 1);
    update.push_back(name + "=" + value);
  }
  ::unsetenv("DISPLAY");
  if (e2e::ChildProcess::Spawn(update).Wait() != 0) Fail("dbus-update-activation-environment failed");

  const fs::path systemLog = folder_ / "system_bus.log";
  systemBus_ = SpawnLogged("dbus-daemon --nofork --config-file=\"$1\" --address=\"$2\"",
                           {BRELLIX_PRIVATE_BUS_CONF, "unix:path=" + systemBus.string()}, systemLog);
  WaitForSocket(systemBus, systemBus_, "gnome desktop: the system bus", systemLog);

  // The shell starts ibus-daemon from PATH wherever it is installed, and the
  // keys of a session with one pass through it. For no input method, a
  // stand-in first on the shell's PATH keeps the desktop the same on every
  // machine; for ibus, one runs the real daemon. Either leaves a mark when the
  // shell has started it.
  const fs::path bin = folder_ / "bin";
  fs::create_directory(bin);
  const fs::path inputMethodStarted = folder_ / "ibus-daemon.started";
  std::ofstream(bin / "ibus-daemon") << "#!/bin/sh\n: >'" << inputMethodStarted.string() << "'\n"
                                     << (inputMethod_ == GnomeInputMethod::kNone
                                             ? std::string("exit 0\n")
                                             : std::string("exec ") + kIbusDaemon + " \"$@\"\n");
  fs::permissions(bin / "ibus-daemon", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const fs::path shellLog = folder_ / "gnome-shell.log";
  // Now and then, on a loaded machine, the shell hangs as it starts the input
  // method: the child it forks deadlocks before it runs the program, and the
  // shell waits for that child with its main loop stopped, answering no client.
  // Such a start is ended and made again.
  for (int attempt = 1;; ++attempt) {
    fs::remove(runtime / kSocketName);
    shell_ = SpawnLogged(
        "gnome-shell --headless --wayland --no-x11 --wayland-display=\"$1\" --virtual-monitor 1024x768", {kSocketName},
        shellLog, {"WAYLAND_DISPLAY=", "PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    WaitForSocket(runtime / kSocketName, shell_, "gnome desktop: gnome-shell", shellLog);
    const auto deadline = std::chrono::steady_clock::now() + kInputMethodStartLimit;
    while (!fs::exists(inputMethodStarted) && shell_.Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kPollStep);
    }
    if (fs::exists(inputMethodStarted)) break;
    StopChildrenOf(shell_.Pid());
    shell_.Stop();
    if (attempt == kShellAttempts) Fail("gnome-shell did not start its input method:\n" + e2e::ReadWholeFile(shellLog));
    std::fprintf(stderr, "gnome desktop: gnome-shell did not start its input method; starting it again\n");
  }
  ::setenv("QT_QPA_PLATFORM", "wayland", 1);
}

GnomeDesktop::~GnomeDesktop() {
  target_.Stop();
  portal_.Stop();
  backend_.Stop();
  // The input method the shell started outlives it otherwise.
  StopChildrenOf(shell_.Pid());
  shell_.Stop();
  systemBus_.Stop();
  StopChildrenOf(sessionBus_.Pid());
  sessionBus_.Stop();
  // Services may still be writing into the runtime folder as they go.
  const auto deadline = std::chrono::steady_clock::now() + kServicesGone;
  std::error_code ignored;
  while (fs::remove_all(folder_, ignored), fs::exists(folder_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
  }
}

void GnomeDesktop::StartPortals() {
  if (!WaitFor([] { return OnBus("org.gnome.Mutter.RemoteDesktop"); })) Fail("the shell offers no remote desktop");
  // exec keeps the backend's pid the shell's, which StartService waits to own the name.
  backend_ = StartService({"/bin/sh", "-c", "exec \"$0\" --replace >\"$1\" 2>&1", kGnomeBackend, BackendLog().string()},
                          "org.freedesktop.impl.portal.desktop.gnome");
  portal_ = StartPortalFrontend();
  // The shell starts ibus-daemon, which starts the engine the shell sets.
  if (inputMethod_ == GnomeInputMethod::kIbus &&
      !WaitFor([this] { return GrandchildRuns(shell_.Pid(), kIbusEngine); })) {
    Fail("the shell started no ibus engine");
  }
}

fs::path GnomeDesktop::BackendLog() const { return folder_ / "portal_backend.log"; }

std::string GnomeDesktop::PortalBackendOutput() const { return e2e::ReadWholeFile(BackendLog()); }

void GnomeDesktop::LeaveOverview() {
  ConsentAnswerer answerer(1);
  std::unique_ptr<PortalKeySender> sender = StartSender(kConsentTimeout);
  if (!answerer.Answered() || !sender) Fail("no portal session to leave the Overview with");
  // Two, in case the session's first key is lost.
  for (int i = 0; i < 2; ++i) {
    if (!sender->Send({KeyStroke::Named(NamedKey::Escape)}).ok) Fail("Escape could not be typed");
    ProcessEventsFor(kBetweenEscapes);
  }
}

void GnomeDesktop::StartTarget() {
  target_.Stop();
  ++targetCount_;
  const std::string appId = "brellix-target-" + std::to_string(targetCount_);
  received_ = folder_ / "out" / (appId + ".bytes");
  target_ = e2e::ChildProcess::Spawn(TargetTerminalCommand(appId, received_));
  if (!WaitFor([&] { return TargetTerminalReady(received_) || !target_.Running(); }) || !target_.Running()) {
    Fail("foot did not start");
  }
  // A new window: the shell gives it the focus once it has mapped.
  if (!WaitForFocusedWindow(appId)) Fail("foot did not get the focus");
}

std::string GnomeDesktop::WaitForReceived(const std::string& expected, milliseconds timeout, milliseconds quiet) {
  return WaitForFileBytes(received_, expected.size(), timeout, quiet);
}

bool GnomeDesktop::WaitForFocusedWindow(const std::string& title, std::chrono::seconds timeout) {
  return e2e::ChildProcess::Spawn({"/usr/bin/python3", BRELLIX_FOCUS_WAITER, title, std::to_string(timeout.count())})
             .Wait() == 0;
}

ConsentAnswerer::ConsentAnswerer(int dialogs)
    : helper_(e2e::ChildProcess::Spawn({"/usr/bin/python3", BRELLIX_CONSENT_ANSWERER, std::to_string(dialogs),
                                        std::to_string(kAnswererTimeoutSeconds)})) {}

bool ConsentAnswerer::Answered() { return helper_.Wait() == 0; }

}  // namespace brellix::wayland_test
