#pragma once
// The keysyms X and Wayland clients read keys back with: how the X11 and
// Wayland typers name the keys of a send.

#include <cstdint>

#include "platform/key_stroke.h"
#include "platform/send_plan.h"

namespace brellix {

// The keysym that types a character: X's legacy keysym where there is one
// (Latin-1 equal to the code point, kana, Greek...), the Unicode keysym
// (0x01000000 + code point) otherwise. CR and LF are Enter, Tab and
// Backspace their keys; 0 for a character that is on no key.
std::uint32_t CharacterKeysym(char32_t c);

// The keysym that types the named key.
std::uint32_t NamedKeyKeysym(NamedKey key);

// The keysym of a planned key, its modifiers aside.
std::uint32_t PlannedKeysym(const PlannedKey& key);

}  // namespace brellix
