#pragma once
// A private GNOME for tests of the portal path: gnome-shell headless on a
// virtual monitor, xdg-desktop-portal with its GNOME backend, and a session
// bus and a system bus of the desktop's own (the shell asks the system bus
// for a login manager and finds none). Every file of the session is in a
// folder of its own, and the services the session bus starts are told so too.
//
//   GnomeDesktop desktop;                 // before the Qt application
//   QApplication app(argc, argv);
//   desktop.StartPortals();
//   desktop.LeaveOverview();              // the shell starts in its Overview
//   desktop.StartTarget();                // foot running `cat > file`, focused
//
// GNOME asks the user's consent for every portal session; ConsentAnswerer
// answers the dialog through the accessibility bus, as a user would with the
// mouse. Set-up failures throw std::runtime_error.

#include <chrono>
#include <filesystem>
#include <string>

#include "harness.h"

namespace brellix::wayland_test {

// GNOME's own key repeat, which this desktop keeps: 500 ms, then every 30 ms.
inline constexpr std::chrono::milliseconds kGnomeRepeatDelay{500};
// A receive's quiet time: the repeat delay, and room for the repeats to reach
// the file on a loaded machine.
inline constexpr std::chrono::milliseconds kGnomeHeldKeyShows = kGnomeRepeatDelay + std::chrono::milliseconds(300);

// Whether the shell runs the input method it runs by default, ibus; without
// one the desktop is the same on every machine.
enum class GnomeInputMethod { kNone, kIbus };

class GnomeDesktop {
 public:
  // Starts the buses and the shell, and points this process at them
  // (DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
  // QT_QPA_PLATFORM=wayland, ...).
  explicit GnomeDesktop(GnomeInputMethod inputMethod = GnomeInputMethod::kNone);
  ~GnomeDesktop();
  GnomeDesktop(const GnomeDesktop&) = delete;
  GnomeDesktop& operator=(const GnomeDesktop&) = delete;

  // The portals, once the shell offers remote desktop on the bus, and the
  // input method's engine when the desktop runs one; needs the Qt application.
  void StartPortals();
  // Leaves the Overview with Escape, typed through a portal session of the test's own.
  void LeaveOverview();
  // Starts a target terminal, which takes the focus as a new window, and
  // waits until it is ready and has the focus; forgets what an earlier one received.
  void StartTarget();
  // Waits until the shell has given the keyboard focus to a window with the
  // title; false when the timeout passes first.
  bool WaitForFocusedWindow(const std::string& title, std::chrono::seconds timeout = std::chrono::seconds(30));
  // Waits until the target has received at least as many bytes as expected, or
  // until the timeout, then for the quiet time more; returns every byte received.
  std::string WaitForReceived(const std::string& expected,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10),
                              std::chrono::milliseconds quiet = kGnomeHeldKeyShows);

  // What the portal's GNOME backend has written so far (its warnings).
  std::string PortalBackendOutput() const;

 private:
  std::filesystem::path BackendLog() const;

  GnomeInputMethod inputMethod_;
  std::filesystem::path folder_;
  std::filesystem::path received_;
  int targetCount_ = 0;
  e2e::ChildProcess sessionBus_;
  e2e::ChildProcess systemBus_;
  e2e::ChildProcess shell_;
  e2e::ChildProcess backend_;
  e2e::ChildProcess portal_;
  e2e::ChildProcess target_;
};

// Answers the next consent dialogs while a portal session starts.
class ConsentAnswerer {
 public:
  explicit ConsentAnswerer(int dialogs);
  // True once every dialog has been answered.
  bool Answered();

 private:
  e2e::ChildProcess helper_;
};

}  // namespace brellix::wayland_test
