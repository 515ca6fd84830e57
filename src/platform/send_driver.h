#pragma once
// The policy of a send, the same on every desktop: the keys planned whole
// before the first goes down; key by key, the end of the program looked for,
// the user's held modifiers waited out (up to one limit, then the send stops
// at that key boundary), the stroke's modifiers pressed around its key; and
// whatever the send pressed let go again, whatever happened.

#include <chrono>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/key_sender.h"
#include "platform/key_typer.h"

namespace brellix {

// How long a key waits at most for the user to let go of a modifier that would
// reach it; the send stops at that key after that.
inline constexpr std::chrono::milliseconds kHeldModifierWait{1500};
// How often the held modifier is looked at again meanwhile.
inline constexpr std::chrono::milliseconds kHeldModifierPollStep{2};

// The reason a send stops at a key the user's held modifier would reach.
Reason HeldModifierReason(const KeyStroke& stroke);

class SendDriver {
 public:
  // `endRequested` tells whether the program is to end (SIGTERM, SIGINT).
  SendDriver(Clock& clock, Pause& pause, std::chrono::milliseconds heldWait = kHeldModifierWait,
             std::function<bool()> endRequested = {});

  // Types the strokes through the typer. A requested end stops the send at the
  // next key boundary: what was typed stays, and the send counts as done.
  SendResult Send(KeyTyper& typer, const std::vector<KeyStroke>& strokes);

 private:
  enum class Boundary { Clear, StillHeld, Ending };
  // Waits at a key boundary while the user holds a modifier that would reach
  // the key: Clear once none would, StillHeld when the wait ran out, Ending
  // when the end of the program was requested meanwhile.
  Boundary AwaitUserModifiersUp(KeyTyper& typer);

  Clock& clock_;
  Pause& pause_;
  std::chrono::milliseconds heldWait_;
  std::function<bool()> endRequested_;
};

}  // namespace brellix
