/*
 * Answers, from a keymap and modifier map the caller already holds, which key types a keysym,
 * which keys carry a modifier and what a keycode holds. Nothing here asks the server, so an answer
 * is only as fresh as those two structures. FindOnLayout tries keys through LevelOf, without and
 * with Shift, while the modifier functions walk the map's eight rows, laid end to end, where an
 * unused slot is 0.
 */
#include "platform/x11/x11_layout.h"

#include <X11/keysym.h>

#include <algorithm>

namespace brellix::x11 {
namespace {

// The rows of the modifier map whose keys change what a key types. Lock (Caps
// Lock) and Mod2 (Num Lock) work by their lock state, not by being held.
constexpr int kHeldModifierRows[] = {ShiftMapIndex, ControlMapIndex, Mod1MapIndex,
                                     Mod3MapIndex,  Mod4MapIndex,    Mod5MapIndex};

KeyCode ModifierKeyAt(const XModifierKeymap* modifiers, int row, int i) {
  return modifiers->modifiermap[row * modifiers->max_keypermod + i];
}

}  // namespace

bool IsDown(const KeyBits& keys, KeyCode keycode) {
  return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8) & 1U) != 0;
}

// Modifiers the key's type ignores are masked off first: Shift with Mod2 (0x11) against a type
// that looks at Shift alone leaves 0x01, which finds the Shift entry. Combinations without an
// entry give level 0. The group must be one the key has.
int LevelOf(XkbDescPtr xkb, KeyCode keycode, int group, unsigned int mods) {
  const XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, group);
  const unsigned int relevant = mods & type->mods.mask;
  for (int i = 0; i < type->map_count; ++i) {
    const XkbKTMapEntryRec& entry = type->map[i];
    if (entry.active && entry.mods.mask == relevant) return entry.level;
  }
  return 0;
}

std::optional<LayoutKey> FindOnLayout(XkbDescPtr xkb, KeySym keysym, int activeGroup, unsigned int keptLocked,
                                      const std::function<bool(KeyCode)>& skip) {
  // The first match in another group is only remembered, since a later keycode may still match in
  // the active one, which ends the search. A symbol on both levels is found without Shift.
  std::optional<LayoutKey> elsewhere;
  for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
    const auto keycode = static_cast<KeyCode>(code);
    if (skip(keycode)) continue;
    const int groups = XkbKeyNumGroups(xkb, keycode);
    for (int group = 0; group < groups; ++group) {
      for (const bool shift : {false, true}) {
        const unsigned int mods = keptLocked | (shift ? ShiftMask : 0U);
        const int level = LevelOf(xkb, keycode, group, mods);
        if (level >= XkbKeyGroupWidth(xkb, keycode, group)) continue;
        if (XkbKeySymEntry(xkb, keycode, level, group) != keysym) continue;
        const LayoutKey found{keycode, group, shift};
        if (group == activeGroup) return found;
        if (!elsewhere) elsewhere = found;
      }
    }
  }
  return elsewhere;
}

KeyCode ModifierKey(const XModifierKeymap* modifiers, int row) {
  for (int i = 0; i < modifiers->max_keypermod; ++i) {
    if (const KeyCode keycode = ModifierKeyAt(modifiers, row, i); keycode != 0) return keycode;
  }
  return 0;
}

bool CarriesModifier(const XModifierKeymap* modifiers, KeyCode keycode) {
  const int count = 8 * modifiers->max_keypermod;
  return std::find(modifiers->modifiermap, modifiers->modifiermap + count, keycode) != modifiers->modifiermap + count;
}

unsigned int NumLockMask(XkbDescPtr xkb, const XModifierKeymap* modifiers) {
  for (int row = 0; row < 8; ++row) {
    for (int i = 0; i < modifiers->max_keypermod; ++i) {
      const KeyCode keycode = ModifierKeyAt(modifiers, row, i);
      // The row number is the modifier's bit: row 4 gives 0x10, Mod2Mask. The symbol count is
      // checked first, as a key without symbols has no entry to read.
      if (keycode != 0 && XkbKeyNumSyms(xkb, keycode) > 0 && XkbKeySymEntry(xkb, keycode, 0, 0) == XK_Num_Lock) {
        return 1U << row;
      }
    }
  }
  return 0;
}

std::vector<KeyCode> HeldModifierKeys(const XModifierKeymap* modifiers, const KeyBits& keys) {
  std::vector<KeyCode> down;
  for (int row : kHeldModifierRows) {
    for (int i = 0; i < modifiers->max_keypermod; ++i) {
      const KeyCode keycode = ModifierKeyAt(modifiers, row, i);
      if (keycode == 0 || !IsDown(keys, keycode)) continue;
      // A key may sit in several rows; it is listed once.
      if (std::find(down.begin(), down.end(), keycode) == down.end()) down.push_back(keycode);
    }
  }
  return down;
}

SpareKeycodeCache::KeyContents ContentsOf(XkbDescPtr xkb, const XModifierKeymap* modifiers, KeyCode keycode) {
  SpareKeycodeCache::KeyContents contents;
  contents.carriesModifier = CarriesModifier(modifiers, keycode);
  const int count = XkbKeyNumSyms(xkb, keycode);
  const KeySym* symbols = XkbKeySymsPtr(xkb, keycode);
  bool same = count > 0;
  for (int i = 0; i < count; ++i) {
    if (symbols[i] != NoSymbol) contents.empty = false;
    if (symbols[i] != symbols[0]) same = false;
  }
  // Set only when every group and level holds the same symbol. With no symbols `same` is false, so
  // symbols[0] is not read.
  if (same && !contents.empty) contents.only = static_cast<std::uint32_t>(symbols[0]);
  // Only the first group fills the levels: two groups of width 2 holding a, A, b, B give a, A.
  const int width = XkbKeyGroupsWidth(xkb, keycode);
  for (int i = 0; i < width && i < count; ++i) contents.levels.push_back(static_cast<std::uint32_t>(symbols[i]));
  return contents;
}

}  // namespace brellix::x11
