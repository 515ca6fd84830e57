#pragma once
// Types key strokes through the desktop portal's RemoteDesktop interface
// (org.freedesktop.portal.RemoteDesktop on the session bus; KDE and GNOME):
// one session per keying run, keyboard only, started once with the user's
// consent. The portal types keysyms through the compositor's own keymap and
// drops one that keymap does not hold without a word, so every send is
// checked against that keymap first and refused whole, with its reason.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_sender.h"
#include "platform/key_typer.h"
#include "platform/key_state.h"
#include "platform/send_driver.h"
#include "platform/wayland/compositor_keymap.h"

#include "platform/reason.h"

namespace brellix {

// How long the portal may take to answer a request; starting the session
// waits for the user to answer the desktop's consent dialog too.
inline constexpr std::chrono::milliseconds kPortalRequestTimeout{10000};
inline constexpr std::chrono::milliseconds kPortalConsentTimeout{120000};
// GNOME adds a session's keyboard to the seat at its first key event, and
// the keys that come before the applications have taken the new keyboard in
// are lost (measured on a seat with no keyboard of its own: the first one to
// four keys of every session). A lone Ctrl tap at the start, and this pause
// after it, bring the keyboard in before the user's first key.
inline constexpr std::chrono::milliseconds kPortalSessionWakeSettle{200};
// GNOME hands a key to the application only once the input method (ibus, run
// by default) has answered for it, yet with the seat's modifiers as they stand
// when it hands the key over, not as they stood when the key went down. A
// modifier that changes within the method's answer of a key gives that key
// the new modifiers: a capital whose Shift goes up at once arrives in lower
// case, and a key followed at once by a Shift press arrives as a capital. So
// a modifier (the compositor's own Shift for a capital too) changes only this
// long after the last key event (the method answered within 2 ms, measured on
// an idle machine).
inline constexpr std::chrono::milliseconds kPortalInputMethodSettle{50};
// How long one key may take the portal; a send whose key meets it fails.
inline constexpr std::chrono::milliseconds kPortalKeyTimeout{3000};

struct PortalSessionOptions {
  std::chrono::milliseconds consentTimeout = kPortalConsentTimeout;
  // The user's own Shift and Ctrl, read before every key; none when null. The
  // portal's keys take the seat's modifiers, and the portal cannot release a
  // key held on a device, so a key waits for the user to let go of these.
  KeyStateSampler* userKeys = nullptr;
  std::chrono::milliseconds heldKeyWait = kHeldModifierWait;
};

class PortalKeySender final : public KeySender {
 public:
  struct OpenResult {
    std::unique_ptr<PortalKeySender> sender;  // null when no session could be started
    Reason error;                               // why, for the user
  };


  // Makes a RemoteDesktop session for the keyboard and starts it, which asks
  // the user's consent, then wakes its keyboard with a Ctrl tap; the
  // program's windows stay usable while it waits.
  // Needs a running Qt application (the session bus is reached through it).
  static OpenResult Start(std::unique_ptr<CompositorKeysyms> keymap, PortalSessionOptions options = {});

  // Closes the session.
  ~PortalKeySender() override;
  PortalKeySender(const PortalKeySender&) = delete;
  PortalKeySender& operator=(const PortalKeySender&) = delete;

  // Checks every key against the compositor's keymap, then types the strokes in
  // order, each once the user holds neither Shift nor Ctrl.
  SendResult Send(const std::vector<KeyStroke>& strokes) override;

  // The typer under the sender, for a driver of another's (the policy tests').
  KeyTyper& Typer();

 private:
  struct Impl;
  explicit PortalKeySender(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brellix
