#pragma once
// The XKB keysym each stroke types, shared by the Wayland senders.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_stroke.h"

namespace brellix {

// The keysym of the stroke's key (its modifiers aside): the named key's, or the
// character's; nothing for a character that is on no key (most control
// characters, surrogates, non-characters).
std::optional<std::uint32_t> StrokeKeysym(const KeyStroke& stroke);

// One key of a send: its keysym and the modifiers held around it.
struct KeyPlan {
  std::uint32_t keysym = 0;
  std::uint8_t modifiers = kNoModifier;
  std::size_t stroke = 0;  // the index of its stroke in the send
};

struct SendPlan {
  std::vector<KeyPlan> keys;  // in order; CR LF is one line break
  std::string error;          // the stroke that is on no key, for the user; empty when every one is
};

// The keys of a whole send, worked out before the first goes down.
SendPlan PlanSend(const std::vector<KeyStroke>& strokes);

}  // namespace brellix
