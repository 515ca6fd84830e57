/*
 * Clears the state that would alter a send's keys and restores it on destruction, from a snapshot
 * and a record of what the send changed since. BeforeKey goes ahead of each key and CapsLockTyped
 * after each Caps Lock key, as the destructor relies on the group and flags they keep.
 */
#include "platform/x11/x11_lock_state.h"

namespace brellix::x11 {

LockStateGuard::LockStateGuard(Display* display, XkbDescPtr keyboard, const XkbStateRec& state,
                               unsigned int keptLocked, bool pressesModifierWithKey)
    : display_(display), keyboard_(keyboard), state_(state), group_(state.group) {
  stickyKeys_ = pressesModifierWithKey && StickyKeysOn();
  if (state.latched_mods != 0) XkbLatchModifiers(display_, XkbUseCoreKbd, state.latched_mods, 0);
  if (state.latched_group != 0) XkbLatchGroup(display_, XkbUseCoreKbd, 0);
  unlocked_ = state.locked_mods & ~keptLocked;
  if (unlocked_ != 0) XkbLockModifiers(display_, XkbUseCoreKbd, unlocked_, 0);
  capsWanted_ = (state.locked_mods & LockMask) != 0;
}

LockStateGuard::~LockStateGuard() {
  if (group_ != state_.group) {
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(state_.locked_group));
  }
  if (stickyKeys_ && !StickyKeysOn()) {
    XkbChangeEnabledControls(display_, XkbUseCoreKbd, XkbStickyKeysMask, XkbStickyKeysMask);
  }
  // With Shift and Caps Lock lifted (0x03) and one Caps Lock key sent, relock is 0x01 under mask
  // 0x03, so Shift returns and Caps Lock is explicitly cleared.
  const unsigned int relock = (unlocked_ & ~static_cast<unsigned int>(LockMask)) | (capsWanted_ ? LockMask : 0U);
  if (relock != 0 || capsLocked_) XkbLockModifiers(display_, XkbUseCoreKbd, relock | LockMask, relock);
}

void LockStateGuard::BeforeKey(int group, bool isCapsLock) {
  // A Caps Lock key goes out with the lock still on, so it switches it off, as CapsLockTyped then
  // records.
  if (capsLocked_ && !isCapsLock) {
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    capsLocked_ = false;
  }
  if (group != kAnyGroup && group != group_) {
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(group));
    group_ = group;
  }
}

void LockStateGuard::CapsLockTyped() {
  capsWanted_ = !capsWanted_;
  capsLocked_ = !capsLocked_;
}

bool LockStateGuard::StickyKeysOn() {
  if (XkbGetControls(display_, XkbControlsEnabledMask, keyboard_) != Success) return false;
  return (keyboard_->ctrls->enabled_ctrls & XkbStickyKeysMask) != 0;
}

}  // namespace brellix::x11
