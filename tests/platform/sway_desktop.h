#pragma once
// A private headless sway for tests of the Wayland platform.
//
//   SwayDesktop desktop;                      // sway in a folder of its own
//   desktop.StartTarget();                    // foot running `cat > file`, focused
//   auto sender = VirtualKeyboardSender::Open(desktop.SocketPath());
//   ... type ...
//   EXPECT_EQ(desktop.WaitForReceived("sos"), "sos");
//
// sway refuses to run as root, so a root test process runs sway and foot as
// the unprivileged user nobody; the folder is laid out for that user and the
// test process (root) reaches the Wayland socket through its path. The target
// is a raw terminal that writes what it receives into a file (terminal_target.h). Every process is
// stopped by its pid when the desktop is destroyed. Set-up failures throw
// std::runtime_error.

#include <chrono>
#include <filesystem>
#include <string>

#include "harness.h"

namespace brellix::wayland_test {

// The key repeat this sway gives every keyboard, virtual ones included: a short
// delay, so that a receive waits only a little for a key left down to repeat.
inline constexpr std::chrono::milliseconds kSwayRepeatDelay{200};
inline constexpr int kSwayRepeatsPerSecond = 40;
// A receive's quiet time: the repeat delay, and room for the repeats to reach
// the file on a loaded machine.
inline constexpr std::chrono::milliseconds kSwayHeldKeyShows = kSwayRepeatDelay + std::chrono::milliseconds(300);

class SwayDesktop {
 public:
  SwayDesktop();
  ~SwayDesktop();
  SwayDesktop(const SwayDesktop&) = delete;
  SwayDesktop& operator=(const SwayDesktop&) = delete;

  // The compositor's Wayland socket, as an absolute path.
  const std::string& SocketPath() const { return socketPath_; }

  enum class Target { Terminal, QtWindow };
  // Starts a new target (closing the previous one): foot, or a Qt Wayland
  // window that writes what is typed into it; waits until it has the keyboard
  // focus, and forgets what was received before.
  void StartTarget(Target kind = Target::Terminal);
  // Waits until the target has received at least as many bytes as expected, or
  // until the timeout, then for the quiet time more; returns every byte received.
  std::string WaitForReceived(const std::string& expected,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10),
                              std::chrono::milliseconds quiet = kSwayHeldKeyShows);
  // Every byte the target has received so far.
  std::string Received() const;
  // Runs swaymsg with the arguments against this sway; its standard output.
  std::string SwayMessage(const std::string& arguments);
  // Asks sway to focus the current target's window; true when sway did.
  bool FocusTarget();
  // The app id of the window that has the keyboard focus, as sway's tree says; empty when none has.
  std::string FocusedAppId();
  // The current target's app id.
  std::string TargetAppId() const;
  // Stops sway where it is (SIGSTOP), as a hung compositor, or lets it go on (SIGCONT).
  void FreezeCompositor(bool frozen);
  // Ends sway, as a compositor that goes away (crashed, or its session ended).
  void EndCompositor();
  // Stops the target where it is (SIGSTOP), as a client busy for a while, or lets it go on.
  void FreezeTarget(bool frozen);

 private:
  std::vector<std::string> AsUser(std::vector<std::string> argv) const;
  std::vector<std::string> UserEnvironment() const;
  // The Qt target's executable, where the user that runs the target can start it.
  std::filesystem::path QtTextTarget() const;

  std::filesystem::path folder_;
  std::filesystem::path runtimeDir_;
  std::filesystem::path received_;
  std::string socketPath_;
  std::string ipcSocket_;
  int targetCount_ = 0;
  e2e::ChildProcess sway_;
  e2e::ChildProcess target_;
};

}  // namespace brellix::wayland_test
