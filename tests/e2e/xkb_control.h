#pragma once
// The keyboard and pointer settings a desktop user changes, for tests: StickyKeys
// (AccessX) switched on or off, latched and locked modifiers read and set, the
// pointer's button map, and raw key and button events of the physical numbers,
// all on a connection of its own to the test's display. Carries no X headers.

#include <memory>
#include <string>
#include <vector>

namespace brellix::e2e {

// The core modifier bits, as the X protocol numbers them.
inline constexpr unsigned kShiftBit = 1U << 0;
inline constexpr unsigned kLockBit = 1U << 1;
inline constexpr unsigned kControlBit = 1U << 2;

class XkbControl {
 public:
  explicit XkbControl(const std::string& display);
  ~XkbControl();
  XkbControl(const XkbControl&) = delete;
  XkbControl& operator=(const XkbControl&) = delete;

  // Switches StickyKeys on or off, as the accessibility settings do.
  void SetStickyKeys(bool on);
  bool StickyKeysOn();
  // The modifiers latched, and locked, now (core bits).
  unsigned Latched();
  unsigned Locked();
  // Locks (or unlocks) the modifiers of the mask to the values given.
  void Lock(unsigned mask, unsigned values);
  // Sets the pointer's button map: the first buttons get the logical numbers given
  // (map[i] for physical button i + 1), the others keep theirs.
  void SetPointerMapping(const std::vector<unsigned char>& map);
  // Presses or releases a physical pointer button, or a key by its keycode, through XTest.
  void FakeButton(int physicalButton, bool down);
  void FakeKey(int keycode, bool down);
  // The first keycode of a keysym by its name ("Caps_Lock"); 0 when none has it.
  int KeycodeOf(const std::string& keysymName);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brellix::e2e
