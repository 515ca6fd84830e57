#pragma once
// One desktop's way of putting keys into the focused window. A typer knows
// only its desktop; the policy of a send (the end request, the user's held
// modifiers, the stroke's modifiers around its key, nothing left down) is
// SendDriver's, written once for every desktop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_stroke.h"
#include "platform/reason.h"
#include "platform/send_plan.h"

namespace brellix {

class KeyTyper {
 public:
  virtual ~KeyTyper() = default;
  // Readies a send before its first key: every key checked and what it needs
  // made (keymaps). `strokes` are the send's, which the keys index, to name
  // one in a reason. The reason for the user when the send cannot be typed
  // here; nothing is typed then and End is not called.
  virtual Reason Begin(const std::vector<PlannedKey>& keys, const std::vector<KeyStroke>& strokes) = 0;
  // Readies keys[index] before its key boundary (a spare keycode, a keymap);
  // the reason when it cannot be.
  virtual Reason Ready(std::size_t index) = 0;
  // At the key boundary before a key: keeps what the user holds off the key
  // where the desktop allows it; true while a modifier the user holds would
  // still reach the key.
  virtual bool UserModifierHeld() = 0;
  // Presses or releases one modifier of the stroke (kShiftBit, kCtrlBit or
  // kAltBit); the reason when the desktop refuses.
  virtual Reason Modifier(ModifierBits modifier, bool down) = 0;
  // Presses and releases keys[index], with the stroke's modifiers `held` down.
  virtual Reason Key(std::size_t index, std::uint8_t held) = 0;
  // After the key: gives the user back what UserModifierHeld kept off it.
  virtual void KeyDone() = 0;
  // Ends a begun send, whole or cut short: puts back what the send changed,
  // lets go of whatever it left down, and returns once the focused
  // application has the keys; the reason when the desktop reported a fault.
  virtual Reason End() = 0;
};

}  // namespace brellix
