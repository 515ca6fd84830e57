#pragma once
// What the keys of a send are, worked out once for every desktop before the
// first key goes down: each stroke's keysym, CR LF as one Enter, and the
// control characters a text carries as keys of their own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_stroke.h"

#include "platform/reason.h"

namespace brellix {

// The keysym that types a character: X's legacy keysym where there is one
// (Latin-1 equal to the code point, kana, Greek...), the Unicode keysym
// (0x01000000 + code point) otherwise. CR and LF are Enter, Tab and
// Backspace their keys; 0 for a character that is on no key (other control
// characters, surrogates, beyond Unicode).
std::uint32_t CharacterKeysym(char32_t c);

// The keysym of the stroke's key, its modifiers aside; 0 when it is on no key.
std::uint32_t StrokeKeysym(const KeyStroke& stroke);

// One key of a send: its keysym and the modifiers held around it.
struct PlannedKey {
  std::uint32_t keysym = 0;
  std::uint8_t modifiers = kNoModifier;
  std::size_t stroke = 0;  // the index of its stroke in the send
  friend bool operator==(const PlannedKey&, const PlannedKey&) = default;
};

struct SendPlan {
  std::vector<PlannedKey> keys;  // in order; CR LF is one line break
  Reason error;                  // the stroke that is on no key, for the user; empty when every one is
};

// The keys of a whole send.
SendPlan PlanSend(const std::vector<KeyStroke>& strokes);

}  // namespace brellix
