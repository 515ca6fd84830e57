#pragma once
// Looking keys up in an XKB keymap, as pure functions over the keymap and the
// modifier map the sender holds. Included only by the X11 platform's sources.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/x11/spare_keycode_cache.h"

namespace brellix::x11 {

struct KeyboardDescFree {
  void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
};
using KeyboardDescPtr = std::unique_ptr<XkbDescRec, KeyboardDescFree>;

struct ModifierMapFree {
  void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};
using ModifierMapPtr = std::unique_ptr<XModifierKeymap, ModifierMapFree>;

// The key map as XQueryKeymap gives it: one bit per keycode, down or up.
using KeyBits = std::array<char, 32>;
bool IsDown(const KeyBits& keys, KeyCode keycode);

// A key of the layout that types a keysym: at a group, with or without Shift.
struct LayoutKey {
  KeyCode keycode = 0;
  int group = 0;
  bool shiftLevel = false;  // the keysym is at the Shift level of its key
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

// The shift level a key gives in a group under the given modifiers, as XKB works it out.
int LevelOf(XkbDescPtr xkb, KeyCode keycode, int group, unsigned int mods);

// A key of the layout that gives the keysym under the locked modifiers kept
// (Num Lock), preferring the active group; keycodes for which `skip` is true
// (our spares) are not part of the layout.
std::optional<LayoutKey> FindOnLayout(XkbDescPtr xkb, KeySym keysym, int activeGroup, unsigned int keptLocked,
                                      const std::function<bool(KeyCode)>& skip);

// The first keycode that carries the modifier of the given row (ShiftMapIndex...); 0 without one.
KeyCode ModifierKey(const XModifierKeymap* modifiers, int row);
// Whether any row of the modifier map carries the keycode.
bool CarriesModifier(const XModifierKeymap* modifiers, KeyCode keycode);
// The real modifier Num Lock sets (Mod2 on most layouts); 0 without one.
unsigned int NumLockMask(XkbDescPtr xkb, const XModifierKeymap* modifiers);
// The keys down whose modifier changes what a key types (all but Lock and
// Num Lock, which work by their lock state).
std::vector<KeyCode> HeldModifierKeys(const XModifierKeymap* modifiers, const KeyBits& keys);

// What a keycode holds now, for the spare-keycode cache.
SpareKeycodeCache::KeyContents ContentsOf(XkbDescPtr xkb, const XModifierKeymap* modifiers, KeyCode keycode);

}  // namespace brellix::x11
