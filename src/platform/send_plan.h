#pragma once
// What the keys of a send are, worked out once for every desktop before the
// first key goes down: each stroke as a character or a named key, CR LF as one
// Enter, and the control characters a text carries as keys of their own. How
// a desktop names a key (a keysym, a virtual key) is its typer's business.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/key_stroke.h"

#include "platform/reason.h"

namespace brellix {

// One key of a send: a character or a named key, and the modifiers held around it.
struct PlannedKey {
  bool named = false;                  // a named key (CR, LF, Tab and Backspace characters are theirs)
  char32_t character = 0;              // the character typed, when not named
  NamedKey key = NamedKey::Backspace;  // the named key, when named
  std::uint8_t modifiers = kNoModifier;
  std::size_t stroke = 0;  // the index of its stroke in the send
  friend bool operator==(const PlannedKey&, const PlannedKey&) = default;
};

struct SendPlan {
  std::vector<PlannedKey> keys;  // in order; CR LF is one line break
  Reason error;                  // the stroke that is on no key, for the user; empty when every one is
};

// The named key a character is typed with: CR and LF are Enter, Tab and
// Backspace their keys; nothing for every other character.
std::optional<NamedKey> CharacterNamedKey(char32_t c);

// Whether a character is on no key of any desktop: the other control
// characters, surrogates, and what lies beyond Unicode.
bool OnNoKey(char32_t c);

// The keys of a whole send.
SendPlan PlanSend(const std::vector<KeyStroke>& strokes);

}  // namespace brellix
