#include "sway_desktop.h"

#include "terminal_target.h"

#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace brellix::wayland_test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The user that runs sway and foot when the tests run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr milliseconds kStartTimeout{15000};
constexpr milliseconds kPollStep{20};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("sway desktop: " + what); }

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Each target terminal of a desktop has an app id of its own.
std::string AppIdOfTarget(int targetNumber) { return "brellix-target-" + std::to_string(targetNumber); }

}  // namespace

SwayDesktop::SwayDesktop() {
  // Under /tmp when root: the unprivileged user must reach the folder, and a
  // TMPDIR of root's own may not let them.
  const fs::path base = ::getuid() == 0 ? fs::path("/tmp") : fs::temp_directory_path();
  std::string pattern = (base / "brellix-sway-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp failed");
  folder_ = pattern;
  runtimeDir_ = folder_ / "run";
  const fs::path home = folder_ / "home";
  const fs::path out = folder_ / "out";
  fs::create_directory(runtimeDir_);
  fs::create_directory(home);
  fs::create_directory(out);
  // The folder is the user's to enter; the runtime folder theirs alone, as
  // sway and libwayland expect.
  ::chmod(folder_.c_str(), 0755);
  ::chmod(runtimeDir_.c_str(), 0700);
  if (::getuid() == 0) {
    for (const fs::path& dir : {runtimeDir_, home, out}) {
      if (::chown(dir.c_str(), kNobody, kNogroup) != 0) Fail("chown failed: " + dir.string());
    }
  }
  {
    std::ofstream config(folder_ / "config");
    config << "output HEADLESS-1 resolution 1024x768\n"
              "xwayland disable\n"
              "default_border none\n"
              "focus_on_window_activation focus\n"
           << "input type:keyboard repeat_delay " << kSwayRepeatDelay.count() << "\n"
           << "input type:keyboard repeat_rate " << kSwayRepeatsPerSecond << "\n";
  }
  const std::string log = (folder_ / "sway.log").string();
  std::vector<std::string> sway = AsUser({"sway", "-c", (folder_ / "config").string()});
  std::string command = "exec";
  for (const std::string& arg : sway) command += " " + Quoted(arg);
  command += " >" + Quoted(log) + " 2>&1";
  sway_ = e2e::ChildProcess::Spawn({"/bin/sh", "-c", command}, UserEnvironment());

  const auto deadline = SteadyClock::now() + kStartTimeout;
  while (socketPath_.empty() || ipcSocket_.empty()) {
    if (!sway_.Running()) Fail("sway exited at start:\n" + e2e::ReadWholeFile(log));
    if (SteadyClock::now() > deadline) Fail("sway did not open its sockets:\n" + e2e::ReadWholeFile(log));
    std::this_thread::sleep_for(kPollStep);
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtimeDir_, ignored)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_socket() && name.rfind("wayland-", 0) == 0) socketPath_ = entry.path().string();
      if (entry.is_socket() && name.rfind("sway-ipc.", 0) == 0) ipcSocket_ = entry.path().string();
    }
  }
}

SwayDesktop::~SwayDesktop() {
  FreezeCompositor(false);
  target_.Stop();
  sway_.Stop();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::vector<std::string> SwayDesktop::AsUser(std::vector<std::string> argv) const {
  if (::getuid() != 0) return argv;
  // Started in the desktop's folder: the build folder may be root's alone (a
  // checkout under /root), and foot's shell enters its working folder.
  std::vector<std::string> dropped = {"setpriv", "--reuid=" + std::to_string(kNobody),
                                      "--regid=" + std::to_string(kNogroup), "--clear-groups", "--",
                                      "env", "--chdir=" + folder_.string()};
  dropped.insert(dropped.end(), argv.begin(), argv.end());
  return dropped;
}

std::vector<std::string> SwayDesktop::UserEnvironment() const {
  return {"HOME=" + (folder_ / "home").string(),
          "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
          "XDG_CONFIG_HOME=" + (folder_ / "home").string(),
          "WLR_BACKENDS=headless",
          "WLR_RENDERER=pixman",
          "WLR_LIBINPUT_NO_DEVICES=1",
          "LANG=C.UTF-8",
          "LC_ALL=C.UTF-8",
          "DISPLAY=",
          "WAYLAND_DISPLAY=" + (socketPath_.empty() ? std::string() : fs::path(socketPath_).filename().string())};
}

std::string SwayDesktop::SwayMessage(const std::string& arguments) {
  const std::string command = "swaymsg -s " + Quoted(ipcSocket_) + " " + arguments + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  if (!pipe) Fail("popen failed");
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), got);
  return out;
}

bool SwayDesktop::FocusTarget() {
  const std::string appId = AppIdOfTarget(targetCount_);
  return SwayMessage("'[app_id=\"" + appId + "\"] focus'").find("\"success\": true") != std::string::npos;
}

std::string SwayDesktop::FocusedAppId() {
  const std::string tree = SwayMessage("-t get_tree");
  // A window is a leaf: its own app id is the first after its focus mark.
  const std::size_t focused = tree.find("\"focused\": true");
  if (focused == std::string::npos) return {};
  // Focus on a workspace or an output is on no window.
  const std::size_t type = tree.rfind("\"type\": ", focused);
  const auto typeIs = [&](const std::string& name) {
    const std::string field = "\"type\": \"" + name + "\"";
    return tree.compare(type, field.size(), field) == 0;
  };
  if (type == std::string::npos || (!typeIs("con") && !typeIs("floating_con"))) return {};
  const std::string key = "\"app_id\": \"";
  const std::size_t id = tree.find(key, focused);
  if (id == std::string::npos) return {};
  const std::size_t from = id + key.size();
  return tree.substr(from, tree.find('"', from) - from);
}

std::string SwayDesktop::TargetAppId() const { return AppIdOfTarget(targetCount_); }

void SwayDesktop::FreezeCompositor(bool frozen) { ::kill(sway_.Pid(), frozen ? SIGSTOP : SIGCONT); }

void SwayDesktop::EndCompositor() {
  FreezeCompositor(false);
  sway_.Stop();
}

void SwayDesktop::FreezeTarget(bool frozen) { ::kill(target_.Pid(), frozen ? SIGSTOP : SIGCONT); }

void SwayDesktop::StartTarget(Target kind) {
  target_.Stop();
  ++targetCount_;
  const std::string appId = AppIdOfTarget(targetCount_);
  received_ = folder_ / "out" / (appId + ".bytes");
  std::vector<std::string> environment = UserEnvironment();
  if (kind == Target::QtWindow) {
    environment.push_back("QT_QPA_PLATFORM=wayland");
    target_ = e2e::ChildProcess::Spawn(AsUser({QtTextTarget().string(), appId, received_.string()}), environment);
  } else {
    target_ = e2e::ChildProcess::Spawn(AsUser(TargetTerminalCommand(appId, received_)), environment);
  }
  const auto deadline = SteadyClock::now() + kStartTimeout;
  for (;;) {
    if (!target_.Running()) Fail("the target exited at start");
    if (SteadyClock::now() > deadline) Fail("the target did not get the focus");
    // The terminal is ready once its shell has set the terminal up, and it has
    // the keyboard once sway can focus its window.
    if (TargetTerminalReady(received_) && FocusTarget()) break;
    std::this_thread::sleep_for(kPollStep);
  }
}

fs::path SwayDesktop::QtTextTarget() const {
  if (::getuid() != 0) return BRELLIX_QT_TEXT_TARGET;
  // A copy the unprivileged user can reach: the build folder may be root's alone.
  const fs::path copy = folder_ / "qt_text_target";
  if (!fs::exists(copy)) {
    std::error_code failed;
    fs::copy_file(BRELLIX_QT_TEXT_TARGET, copy, failed);
    if (failed) Fail("cannot copy the Qt target: " + failed.message());
    ::chmod(copy.c_str(), 0755);
  }
  return copy;
}

std::string SwayDesktop::Received() const { return e2e::ReadWholeFile(received_); }

std::string SwayDesktop::WaitForReceived(const std::string& expected, milliseconds timeout, milliseconds quiet) {
  return WaitForFileBytes(received_, expected.size(), timeout, quiet);
}

}  // namespace brellix::wayland_test
