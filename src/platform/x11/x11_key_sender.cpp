// Types key strokes with XTest into whatever window has the focus.
//
// Every character is looked up in the XKB keymap that is active at the moment of
// the send (keycode, group and shift level), so punctuation lands right on a US
// as on a Japanese 106 layout and a layout switched meanwhile is followed.
// Characters that are on no key are typed through spare keycodes (keycodes
// without symbols). A client reads the mapping of a key when it gets to the key
// event, not when the event was made; each remap costs every client a keymap
// refresh, and a client that refreshes between two quick remaps of one key may
// miss the second. So the spares are a cache: a character stays on its spare
// across sends, a missing one is written onto the least recently used spare (in
// batches with the next missing characters of the send, one request each), and
// only when a spare to be written was written or typed within kSpareRest does
// the sender rest, until kSpareRest after the last spare write or key. A send of characters already on spares writes nothing and
// waits for nothing. The spares are emptied when keying stops, when the sender
// goes (the program ends) and after a while without use (kSpareIdleLimit).
//
// Nothing the user holds, latched or locked changes the typed text:
// - latched modifiers (StickyKeys) are cleared and not put back: a latch is for
//   one next key, the send's keys are that key, and a latch left by a Morse tap
//   on Shift or Ctrl was never the user asking for one;
// - locked modifiers (Caps Lock, a Shift locked by StickyKeys or a Shift Lock
//   key) are unlocked for the send and locked again after it, as the user had
//   them (Caps Lock as the sequence's own {CAPSLOCK} keys leave it); Num Lock is
//   left alone and allowed for in the lookup;
// - modifier keys down at each key boundary are released through XTest before
//   the key and pressed again right after it, so a modifier the user lets go or
//   presses during a long send is followed key by key. A modifier held on a
//   device XTest cannot release stops the send, after a wait for the user.
// After the send, every key the send pressed and that is down without the user
// having held it is released, judged on the key map the server gives.
//
// The send returns after a key-map query: the X server has processed every
// event, and the key events are queued for the focused client. A requested end
// of the program (SIGTERM) stops a send at the next key boundary, with the
// locks put back and no key left down.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/end_request.h"
#include "platform/x11/x11_parts.h"

namespace brellix::x11 {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a spare keycode stays as it is after being written or typed, so that
// a busy client has read both the mapping and the key events before the next write.
constexpr milliseconds kSpareRest{150};
// How long a modifier key that XTest cannot release (one held on a physical
// keyboard) may stay down before the send gives up rather than type with it.
constexpr milliseconds kHeldKeyReleaseWait{1500};
// The polling step while waiting for such a key to be let go.
constexpr milliseconds kHeldKeyPollStep{2};
// The most spare keycodes the cache holds; a text rarely has more distinct
// characters outside the layout than this in a row.
constexpr std::size_t kMaxSpareKeycodes = 64;
// Keysyms written per spare keycode: the same on both levels, so Shift held
// by a stroke cannot change the character.
constexpr int kSpareWidth = 2;

// ---- RAII wrappers for the Xlib resources of a send ----------------------------

struct KeyboardDescFree {
  void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
};
using KeyboardDescPtr = std::unique_ptr<XkbDescRec, KeyboardDescFree>;

struct ModifierMapFree {
  void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};
using ModifierMapPtr = std::unique_ptr<XModifierKeymap, ModifierMapFree>;

// Catches protocol errors of the calls made while it lives, instead of Xlib's
// default handler ending the program. Xlib's handler is process-wide, so the
// previous one is put back at once.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    caught_ = 0;
    previous_ = XSetErrorHandler(&ErrorTrap::Record);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // The first error code seen since the trap was set, after syncing; 0 if none.
  int Caught() {
    XSync(display_, False);
    return caught_;
  }

 private:
  static int Record(Display*, XErrorEvent* event) {
    if (caught_ == 0) caught_ = event->error_code;
    return 0;
  }
  static inline int caught_ = 0;
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

// ---- What a stroke becomes ---------------------------------------------------

// One key to press: either a keycode of the layout at a group and level, or a
// spare keycode to be loaded with the keysym.
struct KeyPlan {
  KeySym keysym = NoSymbol;
  KeyCode keycode = 0;  // 0: type through a spare keycode
  int group = 0;
  bool shiftLevel = false;  // the keysym is at the Shift level of its key
  std::uint8_t modifiers = kNoModifier;
  bool isCapsLock = false;
};

// The keysym of a character: Latin-1 keysyms equal the code point; every other
// character has the Unicode keysym 0x01000000 + code point. Control characters
// that a text can carry become their keys.
KeySym KeysymForCharacter(char32_t c) {
  if (const std::optional<std::uint32_t> control = ControlCharacterKeysym(c)) return *control;
  if (c <= 0xFF) return static_cast<KeySym>(c);
  return 0x01000000UL + static_cast<KeySym>(c);
}

// ---- The key map -----------------------------------------------------------------

using KeyBits = std::array<char, 32>;

bool IsDown(const KeyBits& keys, KeyCode keycode) {
  return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8) & 1U) != 0;
}

// The rows of the modifier map whose keys change what a key types. Lock (Caps
// Lock) and Mod2 (Num Lock) work by their lock state, not by being held.
constexpr int kHeldModifierRows[] = {ShiftMapIndex, ControlMapIndex, Mod1MapIndex,
                                     Mod3MapIndex,  Mod4MapIndex,    Mod5MapIndex};

// ---- The sender ----------------------------------------------------------------

class XTestKeySender final : public KeySender {
 public:
  XTestKeySender(Display* display, MappingWatch& watch, milliseconds spareIdleLimit)
      : display_(display), watch_(watch), spareIdleLimit_(spareIdleLimit), hasXkb_(watch.HasXkb()) {
    int event = 0, error = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) == True;
  }

  ~XTestKeySender() override { EmptySpares(); }

  SendResult Send(const std::vector<KeyStroke>& strokes) override {
    if (!hasXTest_) return Fail("X サーバーに XTest 拡張がないため、キーを送れません。");
    if (!hasXkb_) return Fail("X サーバーに XKB 拡張がないため、キー配列を読めません。");
    if (strokes.empty()) return {};

    ErrorTrap trap(display_);
    if (!RefreshKeymapIfChanged()) return Fail("X サーバーからキー配列を読めません。");
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    const unsigned int numLock = numLockMask_;
    const unsigned int keptLocked = state.locked_mods & numLock;

    // Every stroke is resolved before the first key goes down, so a stroke that
    // cannot be typed leaves the focused window untouched.
    std::vector<KeyPlan> plans;
    plans.reserve(strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      if (ContinuesLineBreak(strokes, i)) continue;
      const KeyStroke& stroke = strokes[i];
      std::optional<KeyPlan> plan = Plan(stroke, state.group, keptLocked);
      if (!plan) return Fail("このキーは入力できません: " + DescribeStroke(stroke));
      plans.push_back(*plan);
    }
    if (NeedsSpare(plans) && spares_.empty()) {
      return Fail("配列にない文字を送るための空きキーコードがありません。");
    }

    // A modifier pressed with a key switches StickyKeys off where its two-keys
    // option is set; the user's StickyKeys is theirs, so it is switched on again.
    const bool stickyKeys = PressesModifierWithKey(plans) && StickyKeysOn();
    // Latches are cleared for good; locks (but Num Lock) only for the send.
    if (state.latched_mods != 0) XkbLatchModifiers(display_, XkbUseCoreKbd, state.latched_mods, 0);
    if (state.latched_group != 0) XkbLatchGroup(display_, XkbUseCoreKbd, 0);
    const unsigned int unlocked = state.locked_mods & ~numLock;
    if (unlocked != 0) XkbLockModifiers(display_, XkbUseCoreKbd, unlocked, 0);
    bool capsWanted = (state.locked_mods & LockMask) != 0;
    bool capsLocked = false;
    int group = state.group;

    KeyBits lastBoundary{};
    std::array<bool, 256> pressedBySend{};
    std::string failure;
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const KeyPlan& plan = plans[i];
      if (EndRequested()) break;  // the program ends: stop at this key boundary
      // Loaded (and rested, if need be) before the boundary holds the server.
      const KeyCode keycode = plan.keycode != 0 ? plan.keycode : SpareFor(plans, i);
      std::vector<KeyCode> released;
      bool grabbed = false;
      if (!BeginKey(lastBoundary, released, grabbed)) {
        failure = "押されたままの修飾キーがあるため、キーを送れません。";
        break;
      }
      if (capsLocked && !plan.isCapsLock) {
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
        capsLocked = false;
      }
      if (plan.keycode != 0 && plan.group != group) {
        XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(plan.group));
        group = plan.group;
      }
      TypeKey(plan, keycode, pressedBySend);
      if (plan.isCapsLock) {
        capsWanted = !capsWanted;
        capsLocked = !capsLocked;
      }
      // The user's modifiers are theirs again between keys.
      for (KeyCode modifier : released) XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
      if (grabbed) XUngrabServer(display_);
    }

    if (group != state.group) {
      XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(state.locked_group));
    }
    if (stickyKeys && !StickyKeysOn()) {
      XkbChangeEnabledControls(display_, XkbUseCoreKbd, XkbStickyKeysMask, XkbStickyKeysMask);
    }
    const unsigned int relock = (unlocked & ~static_cast<unsigned int>(LockMask)) | (capsWanted ? LockMask : 0U);
    if (relock != 0 || capsLocked) XkbLockModifiers(display_, XkbUseCoreKbd, relock | LockMask, relock);
    ReleaseLeftDown(pressedBySend, lastBoundary);
    if (!failure.empty()) return Fail(failure);
    if (int code = trap.Caught(); code != 0) {
      char text[128] = {};
      XGetErrorText(display_, code, text, sizeof text);
      return Fail(std::string("X サーバーがキーの送信を拒みました: ") + text);
    }
    // Also when an end of the program cut the send short: what was typed stays,
    // the rest is dropped, and no message box holds up the end.
    return {};
  }

  void KeyingStopped() override {
    if (!hasXkb_) return;
    ErrorTrap trap(display_);
    EmptySpares();
    // A Shift or Ctrl latched by the last Morse taps is not the user's latch.
    XkbLatchModifiers(display_, XkbUseCoreKbd, ShiftMask | ControlMask, 0);
    XSync(display_, False);
  }

  void Idle() override {
    if (!AnySpareLoaded() || SteadyClock::now() - lastSpareUse_ < spareIdleLimit_) return;
    EmptySpares();
  }

 private:
  static SendResult Fail(std::string reason) { return SendResult{false, std::move(reason)}; }

  static bool PressesModifierWithKey(const std::vector<KeyPlan>& plans) {
    return std::any_of(plans.begin(), plans.end(),
                       [](const KeyPlan& plan) { return plan.modifiers != kNoModifier || plan.shiftLevel; });
  }

  bool StickyKeysOn() {
    if (XkbGetControls(display_, XkbControlsEnabledMask, keyboard_.get()) != Success) return false;
    return (keyboard_->ctrls->enabled_ctrls & XkbStickyKeysMask) != 0;
  }

  static bool NeedsSpare(const std::vector<KeyPlan>& plans) {
    for (const KeyPlan& plan : plans) {
      if (plan.keycode == 0) return true;
    }
    return false;
  }

  // Reads the keymap again when the server said someone else changed it.
  bool RefreshKeymapIfChanged() {
    const std::uint64_t generation = watch_.Generation();
    if (generation == keymapGeneration_ && keyboard_) return true;
    keyboard_.reset(XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    modifiers_.reset(XGetModifierMapping(display_));
    if (!keyboard_ || !modifiers_) return false;
    lookups_.clear();
    numLockMask_ = NumLockMask();
    ReconcileSpares();
    keymapGeneration_ = generation;
    return true;
  }

  // After a keymap change: spares that still hold what we put there (or are
  // still empty) stay in the cache; keys someone else took are dropped; free
  // keycodes fill the cache up again.
  void ReconcileSpares() {
    std::vector<Spare> kept;
    for (Spare spare : spares_) {
      if (CarriesModifier(spare.keycode)) continue;
      if (!HasSymbols(spare.keycode)) {
        spare.loaded = NoSymbol;
      } else if (spare.loaded == NoSymbol || !HoldsOnly(spare.keycode, spare.loaded)) {
        continue;
      }
      kept.push_back(spare);
    }
    // From the top: the highest keycodes are the ones no keyboard sends, and
    // spares close together keep each write's range small.
    for (int code = keyboard_->max_key_code; code >= keyboard_->min_key_code && kept.size() < kMaxSpareKeycodes;
         --code) {
      const auto keycode = static_cast<KeyCode>(code);
      if (HasSymbols(keycode) || CarriesModifier(keycode)) continue;
      if (std::any_of(kept.begin(), kept.end(), [&](const Spare& s) { return s.keycode == keycode; })) continue;
      kept.push_back(Spare{keycode, NoSymbol, {}});
    }
    std::sort(kept.begin(), kept.end(), [](const Spare& a, const Spare& b) { return a.keycode < b.keycode; });
    spares_ = std::move(kept);
  }

  bool HasSymbols(KeyCode keycode) const {
    const int count = XkbKeyNumSyms(keyboard_.get(), keycode);
    const KeySym* symbols = XkbKeySymsPtr(keyboard_.get(), keycode);
    for (int i = 0; i < count; ++i) {
      if (symbols[i] != NoSymbol) return true;
    }
    return false;
  }

  bool HoldsOnly(KeyCode keycode, KeySym keysym) const {
    const int count = XkbKeyNumSyms(keyboard_.get(), keycode);
    const KeySym* symbols = XkbKeySymsPtr(keyboard_.get(), keycode);
    for (int i = 0; i < count; ++i) {
      if (symbols[i] != keysym) return false;
    }
    return count > 0;
  }

  bool CarriesModifier(KeyCode keycode) const {
    const int count = 8 * modifiers_->max_keypermod;
    for (int i = 0; i < count; ++i) {
      if (modifiers_->modifiermap[i] == keycode) return true;
    }
    return false;
  }

  KeyCode ModifierKeyAt(int row, int i) const { return modifiers_->modifiermap[row * modifiers_->max_keypermod + i]; }

  // The first keycode that carries the modifier of the given row (ShiftMapIndex...).
  KeyCode ModifierKey(int row) const {
    for (int i = 0; i < modifiers_->max_keypermod; ++i) {
      if (const KeyCode keycode = ModifierKeyAt(row, i); keycode != 0) return keycode;
    }
    return 0;
  }

  // The real modifier Num Lock sets (Mod2 on most layouts); 0 without one. Read
  // from the keymap in hand: Xlib's own copy would be fetched again after
  // every spare-key write.
  unsigned int NumLockMask() const {
    for (int row = 0; row < 8; ++row) {
      for (int i = 0; i < modifiers_->max_keypermod; ++i) {
        const KeyCode keycode = ModifierKeyAt(row, i);
        if (keycode != 0 && XkbKeyNumSyms(keyboard_.get(), keycode) > 0 &&
            XkbKeySymEntry(keyboard_.get(), keycode, 0, 0) == XK_Num_Lock) {
          return 1U << row;
        }
      }
    }
    return 0;
  }

  // The shift level a key gives in a group under the given modifiers, as XKB works it out.
  int LevelOf(KeyCode keycode, int group, unsigned int mods) const {
    const XkbKeyTypePtr type = XkbKeyKeyType(keyboard_.get(), keycode, group);
    const unsigned int relevant = mods & type->mods.mask;
    for (int i = 0; i < type->map_count; ++i) {
      const XkbKTMapEntryRec& entry = type->map[i];
      if (entry.active && entry.mods.mask == relevant) return entry.level;
    }
    return 0;
  }

  // Finds a key of the layout that gives the keysym, preferring the active group.
  std::optional<KeyPlan> FindOnLayout(KeySym keysym, int activeGroup, unsigned int keptLocked) const {
    XkbDescPtr xkb = keyboard_.get();
    std::optional<KeyPlan> elsewhere;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
      const auto keycode = static_cast<KeyCode>(code);
      if (IsSpare(keycode)) continue;  // what we loaded is not part of the layout
      const int groups = XkbKeyNumGroups(xkb, keycode);
      for (int group = 0; group < groups; ++group) {
        for (const bool shift : {false, true}) {
          const unsigned int mods = keptLocked | (shift ? ShiftMask : 0U);
          const int level = LevelOf(keycode, group, mods);
          if (level >= XkbKeyGroupWidth(xkb, keycode, group)) continue;
          if (XkbKeySymEntry(xkb, keycode, level, group) != keysym) continue;
          KeyPlan plan{keysym, keycode, group, shift, kNoModifier, false};
          if (group == activeGroup) return plan;
          if (!elsewhere) elsewhere = plan;
        }
      }
    }
    return elsewhere;
  }

  // FindOnLayout, remembered until the keymap changes: a send of a character
  // typed before does not search the keymap again.
  std::optional<KeyPlan> LookUp(KeySym keysym, int activeGroup, unsigned int keptLocked) {
    const auto key = std::tuple{keysym, activeGroup, keptLocked};
    if (const auto found = lookups_.find(key); found != lookups_.end()) return found->second;
    return lookups_[key] = FindOnLayout(keysym, activeGroup, keptLocked);
  }

  std::optional<KeyPlan> Plan(const KeyStroke& stroke, int activeGroup, unsigned int keptLocked) {
    const KeySym keysym = stroke.kind == KeyStroke::Kind::Named ? KeySym{NamedKeyKeysym(stroke.key)}
                                                                 : KeysymForCharacter(stroke.character);
    if (keysym == NoSymbol) return std::nullopt;
    KeyPlan plan = LookUp(keysym, activeGroup, keptLocked).value_or(KeyPlan{keysym, 0, activeGroup, false, kNoModifier, false});
    plan.modifiers = stroke.modifiers;
    plan.isCapsLock = keysym == XK_Caps_Lock;
    return plan;
  }

  // One round trip: the key map as the server has it after every event sent so far.
  KeyBits QueryKeys() {
    KeyBits keys{};
    XQueryKeymap(display_, keys.data());
    return keys;
  }

  std::vector<KeyCode> ModifierKeysDown(const KeyBits& keys) const {
    std::vector<KeyCode> down;
    for (int row : kHeldModifierRows) {
      for (int i = 0; i < modifiers_->max_keypermod; ++i) {
        const KeyCode keycode = ModifierKeyAt(row, i);
        if (keycode == 0 || !IsDown(keys, keycode)) continue;
        if (std::find(down.begin(), down.end(), keycode) == down.end()) down.push_back(keycode);
      }
    }
    return down;
  }

  // At a key boundary: releases every modifier key that is down. `boundary`
  // gets the key map as the boundary found it, `released` the keys XTest let go,
  // to be pressed again after the key. When a modifier is down the server is
  // held from the second reading on (no other client's request comes between
  // what the boundary sees and what it does); the caller types the key and then
  // lets the server go if `grabbed`. The first reading is made with the server
  // free, so other clients, the user's among them, get their turn at every key.
  // A key that stays down is held on a device XTest cannot release: the
  // released keys are pressed again, the server is let go and the user gets a
  // while to let go too; false when that passes (or the program is to end)
  // with the key still down.
  bool BeginKey(KeyBits& boundary, std::vector<KeyCode>& released, bool& grabbed) {
    const auto deadline = SteadyClock::now() + kHeldKeyReleaseWait;
    released.clear();
    grabbed = false;
    boundary = QueryKeys();  // also waits for the previous key's events
    while (!ModifierKeysDown(boundary).empty()) {
      XGrabServer(display_);
      boundary = QueryKeys();
      const std::vector<KeyCode> down = ModifierKeysDown(boundary);
      for (KeyCode keycode : down) XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
      const KeyBits keys = QueryKeys();
      for (KeyCode keycode : down) {
        if (!IsDown(keys, keycode)) released.push_back(keycode);
      }
      if (ModifierKeysDown(keys).empty()) {
        grabbed = true;
        return true;
      }
      for (KeyCode keycode : released) XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
      released.clear();
      XUngrabServer(display_);
      if (SteadyClock::now() >= deadline || EndRequested()) {
        XFlush(display_);
        return false;
      }
      std::this_thread::sleep_for(kHeldKeyPollStep);
      boundary = QueryKeys();
    }
    return true;
  }

  // After the send: a key the send pressed that is down now, and was not down
  // at the last key boundary (so the user does not hold it), is released.
  void ReleaseLeftDown(const std::array<bool, 256>& pressedBySend, const KeyBits& lastBoundary) {
    const KeyBits keys = QueryKeys();
    bool released = false;
    for (int code = 0; code < 256; ++code) {
      const auto keycode = static_cast<KeyCode>(code);
      if (!pressedBySend[keycode] || !IsDown(keys, keycode) || IsDown(lastBoundary, keycode)) continue;
      XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
      released = true;
    }
    if (released) XSync(display_, False);
  }

  void TypeKey(const KeyPlan& plan, KeyCode keycode, std::array<bool, 256>& pressedBySend) {
    std::vector<KeyCode> modifierKeys;
    if (plan.modifiers & kAltBit) modifierKeys.push_back(ModifierKey(Mod1MapIndex));
    if (plan.modifiers & kCtrlBit) modifierKeys.push_back(ModifierKey(ControlMapIndex));
    if ((plan.modifiers & kShiftBit) || plan.shiftLevel) modifierKeys.push_back(ModifierKey(ShiftMapIndex));
    for (KeyCode modifier : modifierKeys) {
      if (modifier == 0) continue;
      pressedBySend[modifier] = true;
      XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
    }
    pressedBySend[keycode] = true;
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) {
      if (*it != 0) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    }
    if (plan.keycode == 0) TouchSpare(keycode);
  }

  // ---- Spare keycodes --------------------------------------------------------

  struct Spare {
    KeyCode keycode;
    KeySym loaded;                       // what the server has on it; NoSymbol while empty
    SteadyClock::time_point lastTouch;  // last write, or last key typed through it
  };

  bool IsSpare(KeyCode keycode) const {
    return std::any_of(spares_.begin(), spares_.end(), [&](const Spare& s) { return s.keycode == keycode; });
  }

  bool AnySpareLoaded() const {
    return std::any_of(spares_.begin(), spares_.end(), [](const Spare& s) { return s.loaded != NoSymbol; });
  }

  void TouchSpare(KeyCode keycode) {
    const auto now = SteadyClock::now();
    lastSpareUse_ = now;
    lastSpareTouch_ = now;
    for (Spare& spare : spares_) {
      if (spare.keycode == keycode) spare.lastTouch = now;
    }
  }

  const Spare* LoadedWith(KeySym keysym) const {
    for (const Spare& spare : spares_) {
      if (spare.loaded == keysym) return &spare;
    }
    return nullptr;
  }

  // The spare keycode that types plans[index]: the one already loaded with it,
  // or, after loading the next batch of missing characters of the send, its new one.
  KeyCode SpareFor(const std::vector<KeyPlan>& plans, std::size_t index) {
    const KeySym keysym = plans[index].keysym;
    if (const Spare* spare = LoadedWith(keysym)) return spare->keycode;

    // The characters coming up, as many distinct ones as there are spares: those
    // already loaded keep their spares, the missing ones go onto the others.
    std::vector<KeySym> upcoming;
    std::vector<KeySym> missing;
    for (std::size_t i = index; i < plans.size() && upcoming.size() < spares_.size(); ++i) {
      const KeySym symbol = plans[i].keysym;
      if (plans[i].keycode != 0 || std::find(upcoming.begin(), upcoming.end(), symbol) != upcoming.end()) continue;
      upcoming.push_back(symbol);
      if (LoadedWith(symbol) == nullptr) missing.push_back(symbol);
    }
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < spares_.size(); ++i) {
      if (std::find(upcoming.begin(), upcoming.end(), spares_[i].loaded) == upcoming.end()) free.push_back(i);
    }
    // Empty spares first, then the least recently used.
    std::stable_sort(free.begin(), free.end(), [&](std::size_t a, std::size_t b) {
      const bool emptyA = spares_[a].loaded == NoSymbol;
      const bool emptyB = spares_[b].loaded == NoSymbol;
      if (emptyA != emptyB) return emptyA;
      return spares_[a].lastTouch < spares_[b].lastTouch;
    });
    std::vector<KeySym> wanted;
    for (const Spare& spare : spares_) wanted.push_back(spare.loaded);
    for (std::size_t i = 0; i < missing.size() && i < free.size(); ++i) wanted[free[i]] = missing[i];
    WriteSpares(wanted);
    if (const Spare* spare = LoadedWith(keysym)) return spare->keycode;
    return spares_.front().keycode;  // not reached: the batch starts with keysym
  }

  // Writes the spares whose keysym changes in one XKB request over the range
  // they span: one mapping change for the clients to follow, however scattered
  // the spares are. Keys between them are sent back as the server gave them.
  // A spare written or typed within kSpareRest is rested first.
  void WriteSpares(const std::vector<KeySym>& wanted) {
    XkbDescPtr xkb = keyboard_.get();
    int low = 256;
    int high = -1;
    bool mustRest = false;
    std::vector<bool> written(spares_.size(), false);
    for (std::size_t i = 0; i < spares_.size(); ++i) {
      if (spares_[i].loaded == wanted[i]) continue;
      written[i] = true;
      const KeyCode keycode = spares_[i].keycode;
      XkbSymMapPtr map = &xkb->map->key_sym_map[keycode];
      if (wanted[i] == NoSymbol) {
        map->group_info = XkbSetGroupInfo(0, XkbOutOfRangeGroupInfo(map->group_info), 0);
        map->width = 0;
      } else {
        // One group of the two-level type, the same keysym on both levels, so
        // Shift held by a stroke cannot change the character.
        // Room first, while the key still counts its old symbols: resizing
        // after the counts change would hand back a slot other keys share.
        KeySym* symbols = XkbResizeKeySyms(xkb, keycode, kSpareWidth);
        if (symbols == nullptr) continue;
        map->kt_index[0] = XkbTwoLevelIndex;
        map->group_info = XkbSetGroupInfo(1, XkbOutOfRangeGroupInfo(map->group_info), 0);
        map->width = kSpareWidth;
        symbols[0] = wanted[i];
        symbols[1] = wanted[i];
      }
      low = std::min(low, static_cast<int>(keycode));
      high = std::max(high, static_cast<int>(keycode));
      mustRest = mustRest || SteadyClock::now() < spares_[i].lastTouch + kSpareRest;
      spares_[i].loaded = wanted[i];
    }
    if (high < 0) return;
    // A client may lag behind the whole stream of key events, not one key's:
    // the rest lets it take in everything typed through spares so far.
    // The keys typed last go out first: resting with them still in our buffer
    // would give the client no time at all.
    if (mustRest) {
      XFlush(display_);
      std::this_thread::sleep_until(lastSpareTouch_ + kSpareRest);
    }
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(low);
    changes.num_key_syms = static_cast<unsigned char>(high - low + 1);
    watch_.ExpectOwnSymbolChange(low, high - low + 1);
    XkbChangeMap(display_, xkb, &changes);
    XSync(display_, False);
    const auto now = SteadyClock::now();
    lastSpareTouch_ = now;
    for (std::size_t i = 0; i < spares_.size(); ++i) {
      if (written[i]) spares_[i].lastTouch = now;
    }
  }

  // Gives every spare back empty, after the rest a recently typed one needs.
  void EmptySpares() {
    if (!AnySpareLoaded()) return;
    ErrorTrap trap(display_);  // nested traps are fine: each puts back the handler it found
    if (!RefreshKeymapIfChanged()) return;
    WriteSpares(std::vector<KeySym>(spares_.size(), NoSymbol));
  }

  Display* display_;
  MappingWatch& watch_;
  milliseconds spareIdleLimit_;
  bool hasXkb_ = false;
  bool hasXTest_ = false;
  std::uint64_t keymapGeneration_ = 0;
  unsigned int numLockMask_ = 0;  // of the keymap in hand
  KeyboardDescPtr keyboard_;
  ModifierMapPtr modifiers_;
  std::vector<Spare> spares_;  // in keycode order
  std::map<std::tuple<KeySym, int, unsigned int>, std::optional<KeyPlan>> lookups_;
  SteadyClock::time_point lastSpareUse_{};    // last key typed through any spare
  SteadyClock::time_point lastSpareTouch_{};  // the same, or the last write of a spare
};

}  // namespace

std::unique_ptr<KeySender> MakeXTestKeySender(_XDisplay* display, MappingWatch& watch,
                                              std::chrono::milliseconds spareIdleLimit) {
  return std::make_unique<XTestKeySender>(display, watch, spareIdleLimit);
}

}  // namespace brellix::x11
