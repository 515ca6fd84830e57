#pragma once
// What the tests of the portal sender on real desktops share: waiting with
// the Qt event loop running (the sender and the test's own window live on
// it), the portal services started and seen on the session bus, a Qt Wayland
// line edit with the keyboard focus, and a started sender.

#include <QLineEdit>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/wayland/portal_key_sender.h"

namespace brellix::portal_test {

inline constexpr std::chrono::milliseconds kStartLimit{20000};
// Long enough for keys to reach the line edit through the compositor.
inline constexpr std::chrono::milliseconds kSettle{700};

// Runs the event loop until done() holds; false when the limit passed first.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kStartLimit);
// Runs the event loop for this long.
void ProcessEventsFor(std::chrono::milliseconds time);
// True while the name is owned on the application's session bus.
bool OnBus(const char* name);
// Waits until the owner has made the socket; throws std::runtime_error, its
// message starting with what and holding the log (when there is one), when the
// owner exits first or the start limit passes.
void WaitForSocket(const std::filesystem::path& socket, e2e::ChildProcess& owner, const std::string& what,
                   const std::filesystem::path& log = {});
// Starts a service and waits until it owns its name, in place of any other
// owner (one that replaces itself); throws std::runtime_error when it does not.
e2e::ChildProcess StartService(const std::vector<std::string>& argv, const char* busName,
                               const std::vector<std::string>& extraEnvironment = {});

// xdg-desktop-portal itself, in place of any already on the bus, once its
// desktop's backend is there; throws std::runtime_error when it does not come.
e2e::ChildProcess StartPortalFrontend(const std::vector<std::string>& extraEnvironment = {});

// Opens the compositor's keymap and starts a portal session with it; null,
// with a test failure added, when either fails.
// `userKeys`: the user's Shift and Ctrl as the sender reads them; none when null.
std::unique_ptr<PortalKeySender> StartSender(std::chrono::milliseconds consentTimeout,
                                             KeyStateSampler* userKeys = nullptr);

class FocusedLineEdit;
// Types "abc" and a Shift-ed "x", which arrive as "abcX" after what the line
// edit held; then a "d" and a kana the compositor's keymap lacks, which are
// refused whole, with the reason, and type nothing.
void ExpectAsciiTypedAndAKanaRefusedWhole(PortalKeySender& sender, const FocusedLineEdit& edit);

// A line edit of the test's own, shown, with the keyboard focus.
class FocusedLineEdit {
 public:
  // Shows the line edit and waits for the focus; false when it did not come.
  bool Show();
  std::string Text() const { return edit_.text().toStdString(); }

 private:
  QLineEdit edit_;
};

}  // namespace brellix::portal_test
