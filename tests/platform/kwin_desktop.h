#pragma once
// A private kwin_wayland (virtual framebuffer) with xdg-desktop-portal and its
// KDE backend, for tests of the portal on KDE. It runs on the session bus the
// test runs under (dbus-run-session), and sets the test process's
// XDG_RUNTIME_DIR, WAYLAND_DISPLAY and QT_QPA_PLATFORM for it, so that the Qt
// application made after it, and the programs started from it, are its
// clients. Set-up failures throw std::runtime_error.
//
//   KwinDesktop desktop;          // kwin
//   QApplication app(argc, argv);
//   desktop.StartPortals();

#include <chrono>
#include <filesystem>
#include <string>

#include "harness.h"

namespace brellix::portal_test {

class KwinDesktop {
 public:
  KwinDesktop();
  ~KwinDesktop();
  KwinDesktop(const KwinDesktop&) = delete;
  KwinDesktop& operator=(const KwinDesktop&) = delete;

  // The portals, once the application's bus connection can watch for their names.
  void StartPortals();
  // Starts a Qt Wayland window of the tests' own that writes what is typed
  // into it (foot stops on kwin's virtual output with a floating-point
  // exception), and has kwin activate it until it has kept the focus a while.
  void StartTarget();
  // Waits until the target has received at least as many bytes as expected, or
  // until the timeout, then for the quiet time more; returns every byte received.
  std::string WaitForReceived(const std::string& expected, std::chrono::milliseconds timeout,
                              std::chrono::milliseconds quiet);
  // Every byte the target has received so far.
  std::string Received() const;
  // Whether the target's window has the keyboard focus now.
  bool TargetFocused() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path received_;
  e2e::ChildProcess kwin_;
  e2e::ChildProcess backend_;
  e2e::ChildProcess portal_;
  e2e::ChildProcess target_;
};

}  // namespace brellix::portal_test
