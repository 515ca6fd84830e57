#pragma once
// Typing on Windows: SendInput into the focused window, under the send policy
// every desktop shares (SendDriver).

#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/key_sender.h"
#include "platform/key_typer.h"

namespace brellix {

// The wait for the focused application, after each key: SendInput returns once
// the keys are in the application's input queue, before it has read them. A
// message sent to its thread is answered when the thread next asks for a
// message, before it takes the next waiting one; a key event read makes one
// posted message (its WM_CHAR) that is read before the next event. So after
// two round trips per event sent, and one more, every event has been read and
// its character handled. Windows queues SendInput's events through a thread of
// its own, so there an event may reach the queue after the first round trip;
// wine queues them before SendInput returns.
inline constexpr int kRoundTripsPerEvent = 2;
// How long one round trip may take before the application counts as not answering.
inline constexpr unsigned kRoundTripTimeoutMs = 2000;

// One desktop's typer: characters as Unicode input (KEYEVENTF_UNICODE, which
// any layout and input method types as it is), named keys and characters typed
// with Shift, Ctrl or Alt as virtual keys of the user's layout, so that ^c is
// the application's Ctrl+C.
class Win32KeyTyper final : public KeyTyper {
 public:
  Reason Begin(const std::vector<PlannedKey>& keys, const std::vector<KeyStroke>& strokes) override;
  Reason Ready(std::size_t index) override;
  bool UserModifierHeld() override;
  Reason Modifier(ModifierBits modifier, bool down) override;
  Reason Key(std::size_t index, std::uint8_t held) override;
  // Waits for the application to have read the key.
  void KeyDone() override;
  Reason End() override;
  // Types the mask key, down and up, alone.
  void TypeMaskKey();

 private:
  struct WindowsKey {
    bool unicode = false;               // typed as its UTF-16 units
    char32_t character = 0;             // when unicode
    std::uint16_t virtualKey = 0;       // otherwise
    bool extended = false;              // a key of the extended set (arrows, Insert, Delete...)
    std::uint8_t layoutModifiers = 0;   // Shift, Ctrl or Alt the layout's key needs for the character
  };

  // Returns once the focused application has read the events sent so far, or
  // does not answer within the timeout.
  void AwaitDelivery();

  std::vector<WindowsKey> keys_;
  std::size_t undelivered_ = 0;  // events sent since the last wait
  const std::vector<KeyStroke>* strokes_ = nullptr;
  std::uint8_t down_ = kNoModifier;  // the modifiers this send holds down
};

class Win32KeySender final : public KeySender {
 public:
  // `endRequested` tells whether the program is to end (the end of the Windows session).
  Win32KeySender(Clock& clock, Pause& pause, std::function<bool()> endRequested = {});
  SendResult Send(const std::vector<KeyStroke>& strokes) override;
  void MaskModifierPress() override;

 private:
  Clock& clock_;
  Pause& pause_;
  std::function<bool()> endRequested_;
  Win32KeyTyper typer_;
};

}  // namespace brellix
