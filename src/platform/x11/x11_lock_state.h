#pragma once
// The user's latched and locked modifiers, kept off the keys of a send and put
// back after it. Included only by the X11 platform's sources.
//
// - Latched modifiers (StickyKeys) are cleared and not put back: a latch is for
//   one next key, the send's keys are that key, and a latch left by a Morse tap
//   on Shift or Ctrl was never the user asking for one.
// - Locked modifiers (Caps Lock, a Shift locked by StickyKeys or a Shift Lock
//   key) are unlocked for the send and locked again after it, as the user had
//   them (Caps Lock as the send's own Caps Lock keys leave it); Num Lock is
//   left alone and allowed for in the lookup.
// - A modifier pressed with a key switches StickyKeys off where its two-keys
//   option is set; the user's StickyKeys is theirs, so it is switched on again.
// - A key on another group of the layout locks that group for the key; the
//   user's group comes back after the send.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace brellix::x11 {

class LockStateGuard {
 public:
  static constexpr int kAnyGroup = -1;

  // Takes the state as it is now and lifts the latches and locks (but
  // `keptLocked`, Num Lock). `pressesModifierWithKey`: the send presses a
  // modifier together with a key.
  LockStateGuard(Display* display, XkbDescPtr keyboard, const XkbStateRec& state, unsigned int keptLocked,
                 bool pressesModifierWithKey);
  // Puts back what it took.
  ~LockStateGuard();
  LockStateGuard(const LockStateGuard&) = delete;
  LockStateGuard& operator=(const LockStateGuard&) = delete;

  // Before a key at the given group (kAnyGroup: a spare, which types in
  // every group): a Caps Lock the send's own key set is lifted again (but for
  // a Caps Lock key), and the group is locked.
  void BeforeKey(int group, bool isCapsLock);
  // After a Caps Lock key of the send.
  void CapsLockTyped();

 private:
  bool StickyKeysOn();

  Display* display_;
  XkbDescPtr keyboard_;
  XkbStateRec state_;
  unsigned int unlocked_ = 0;  // the locks lifted for the send
  bool stickyKeys_ = false;    // StickyKeys was on, and the send may switch it off
  bool capsWanted_ = false;    // whether Caps Lock is to be on after the send
  bool capsLocked_ = false;    // whether a Caps Lock key of the send has it locked now
  int group_ = 0;              // the group locked now
};

}  // namespace brellix::x11
