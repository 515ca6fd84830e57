#pragma once
// The XKB keysym each stroke types, shared by the Wayland senders.

#include <cstdint>
#include <optional>

#include "platform/key_stroke.h"

namespace brellix {

// The keysym of the stroke's key (its modifiers aside): the named key's, or the
// character's; nothing for a character that is on no key (most control
// characters, surrogates, non-characters).
std::optional<std::uint32_t> StrokeKeysym(const KeyStroke& stroke);

}  // namespace brellix
