#include "kwin_desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "portal_desktop_rig.h"
#include "terminal_target.h"

namespace brellix::portal_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSocketName = "brellix-kwin";
constexpr const char* kKdeBackend = BRELLIX_KDE_PORTAL_BACKEND;
constexpr const char* kTargetAppId = "brellix-target";
constexpr std::chrono::milliseconds kPollStep{20};
// How often kwin is asked again to activate the target while it lacks the
// focus, and how long it must keep the focus to count as having it.
constexpr std::chrono::milliseconds kActivateStep{500};
constexpr std::chrono::milliseconds kFocusKept{1500};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("kwin desktop: " + what); }

}  // namespace

KwinDesktop::KwinDesktop() {
  char pattern[] = "/tmp/brellix-kwin-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) Fail("mkdtemp failed");
  folder_ = pattern;
  const fs::path runtime = folder_ / "run";
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  // The packaged binary carries a file capability that a container may refuse
  // to execute; a copy has none.
  fs::copy_file("/usr/bin/kwin_wayland", folder_ / "kwin_wayland");
  // A script that activates the target's window, for kwin's scripting interface.
  std::ofstream(folder_ / "activate-target.js")
      << "const windows = workspace.clientList();\n"
         "for (let i = 0; i < windows.length; ++i) {\n"
         "  if (windows[i].desktopFileName == \"" << kTargetAppId << "\") workspace.activeClient = windows[i];\n"
         "}\n";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  ::setenv("HOME", folder_.c_str(), 1);
  ::unsetenv("DISPLAY");
  kwin_ = e2e::ChildProcess::Spawn({(folder_ / "kwin_wayland").string(), "--virtual", "--no-lockscreen", "--socket",
                                    kSocketName, "--width", "1024", "--height", "768"},
                                   {"QT_QPA_PLATFORM="});
  WaitForSocket(runtime / kSocketName, kwin_, "kwin desktop: kwin_wayland");
  ::setenv("WAYLAND_DISPLAY", kSocketName, 1);
  ::setenv("QT_QPA_PLATFORM", "wayland", 1);
}

KwinDesktop::~KwinDesktop() {
  target_.Stop();
  portal_.Stop();
  backend_.Stop();
  kwin_.Stop();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void KwinDesktop::StartPortals() {
  backend_ = StartService({kKdeBackend}, "org.freedesktop.impl.portal.desktop.kde");
  portal_ = StartPortalFrontend();
}

void KwinDesktop::StartTarget() {
  target_.Stop();
  fs::create_directories(folder_ / "out");
  received_ = folder_ / "out" / "target.bytes";
  const fs::path focused = received_.string() + ".focused";
  fs::remove(focused);
  target_ = e2e::ChildProcess::Spawn({BRELLIX_QT_TEXT_TARGET, kTargetAppId, received_.string()},
                                     {"QT_QPA_PLATFORM=wayland"});
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  auto focusedSince = std::chrono::steady_clock::time_point::max();
  auto nextActivation = std::chrono::steady_clock::now();
  int activations = 0;
  // A window mapped later (the program's own, on a slow build) takes the focus
  // from the target: it is activated again until it has kept the focus a while.
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (!target_.Running()) Fail("the target exited at start");
    if (now > deadline) Fail("the target did not keep the focus");
    if (!fs::exists(focused)) {
      focusedSince = std::chrono::steady_clock::time_point::max();
    } else if (focusedSince == std::chrono::steady_clock::time_point::max()) {
      focusedSince = now;
    } else if (now - focusedSince >= kFocusKept) {
      return;
    }
    if (!fs::exists(focused) && now >= nextActivation) {
      const std::string script = (folder_ / "activate-target.js").string();
      e2e::ChildProcess::Spawn({"gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                                "--method", "org.kde.kwin.Scripting.loadScript", script,
                                "activate-target-" + std::to_string(++activations)},
                               {})
          .Wait();
      e2e::ChildProcess::Spawn({"gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                                "--method", "org.kde.kwin.Scripting.start"},
                               {})
          .Wait();
      nextActivation = now + kActivateStep;
    }
    std::this_thread::sleep_for(kPollStep);
  }
}

std::string KwinDesktop::WaitForReceived(const std::string& expected, std::chrono::milliseconds timeout,
                                         std::chrono::milliseconds quiet) {
  return wayland_test::WaitForFileBytes(received_, expected.size(), timeout, quiet);
}

std::string KwinDesktop::Received() const { return e2e::ReadWholeFile(received_); }

bool KwinDesktop::TargetFocused() const { return fs::exists(received_.string() + ".focused"); }

}  // namespace brellix::portal_test
