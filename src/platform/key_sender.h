#pragma once
// Types key strokes into the window that has the keyboard focus.

#include <string>
#include <vector>

#include "platform/key_stroke.h"
#include "platform/reason.h"

namespace brellix {

struct SendResult {
  bool ok = true;
  Reason reason;  // why it failed, for the user; empty on success
};

class KeySender {
 public:
  virtual ~KeySender() = default;
  // Types the strokes in order and returns once the focused application has them.
  virtual SendResult Send(const std::vector<KeyStroke>& strokes) = 0;
  // Keying has stopped: gives back what the sender borrowed or left set for the next send.
  virtual void KeyingStopped() {}
  // Keying goes on with nothing to send: a chance to give back what has long been unused.
  virtual void Idle() {}
  // A Shift or Ctrl source just went down: types a key with no symbol while it is held (no bare tap to act on).
  virtual void MaskModifierPress() {}
};

}  // namespace brellix
