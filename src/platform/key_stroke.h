#pragma once
// A key stroke: one key, typed with a set of modifiers held around it.
// The engine turns key sequences into strokes; a KeySender types them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brellix {

// Keys that are named rather than typed as a character.
enum class NamedKey : std::uint8_t {
  Backspace, Break, CapsLock, Delete, Down, End, Enter, Escape, Help, Home,
  Insert, Left, NumLock, PageDown, PageUp, PrintScreen, Right, ScrollLock, Tab, Up,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16,
  Add, Subtract, Multiply, Divide,
};

// Modifier bits held for a stroke.
enum ModifierBits : std::uint8_t {
  kNoModifier = 0,
  kShiftBit = 1,
  kCtrlBit = 2,
  kAltBit = 4,
};

// What each desktop has for one modifier bit: its keycode, keysym, map row or name.
template <typename T>
constexpr T ForModifier(ModifierBits modifier, T alt, T ctrl, T shift) {
  return modifier == kAltBit ? alt : modifier == kCtrlBit ? ctrl : shift;
}

struct KeyStroke {
  enum class Kind : std::uint8_t { Character, Named };

  Kind kind = Kind::Character;
  char32_t character = 0;              // the Unicode character, when kind is Character
  NamedKey key = NamedKey::Backspace;  // the named key, when kind is Named
  std::uint8_t modifiers = kNoModifier;  // ModifierBits held around the key

  static KeyStroke Char(char32_t c, std::uint8_t mods = kNoModifier) {
    return KeyStroke{Kind::Character, c, NamedKey::Backspace, mods};
  }
  static KeyStroke Named(NamedKey k, std::uint8_t mods = kNoModifier) {
    return KeyStroke{Kind::Named, 0, k, mods};
  }
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// A readable form for test output and error messages, e.g. "+a", "^{LEFT}", "ｱ".
std::string DescribeStroke(const KeyStroke& stroke);

// The notation's name of a named key, e.g. "BACKSPACE", "F12".
std::string_view NamedKeyName(NamedKey key);

// The named key a spelling of the notation stands for, given in capitals
// ("BS" and "BACKSPACE" alike); nothing for a name that is no key.
std::optional<NamedKey> NamedKeyFromName(std::string_view capitals);

}  // namespace brellix
