// Types key strokes with XTest into whatever window has the focus; the policy
// of a send is SendDriver's, this is the X11 typer under it.
//
// Every character is looked up in the XKB keymap that is active at the moment of
// the send (keycode, group and shift level), so punctuation lands right on a US
// as on a Japanese 106 layout and a layout switched meanwhile is followed.
// Characters that are on no key are typed through spare keycodes (keycodes
// without symbols), which SpareKeycodeCache hands out. A spare keycode carries
// a character on each of its shift levels: four where the keymap has a
// four-level type (Shift and the layout's level three), else two. A character
// on a higher level is typed with its level's modifiers latched for that one
// key, so the client gets no modifier key events beside the character's. A
// send of characters already on spares writes nothing and waits for nothing.
// The spares are emptied when keying stops, when the sender goes (the program
// ends) and after a while without use (kSpareIdleLimit). One keycode the cache
// keeps free of symbols is the mask key: pressed and released while a Shift or
// Ctrl source is down, it makes the press a combination for an input method,
// and no client types anything for it; none is typed while StickyKeys would be
// switched off by it.
//
// Nothing the user holds, latched or locked changes the typed text: latches
// and locks are LockStateGuard's; modifier keys down at each key boundary are
// released through XTest before the key and pressed again right after it, so
// a modifier the user lets go or presses during a long send is followed key by
// key: the server tells every change of them, so past a send's first keys the
// key map is read only then and every few keys, not at every key. A modifier
// held on a device XTest cannot release is left to the driver's wait for the
// user. A character right after a key that types none (BackSpace, a cursor
// key) waits a little, as some applications need. After the send, every key
// the send pressed and that is down without the user having held it is
// released, judged on the key map the server gives.
//
// The send returns after a key-map query: the X server has processed every
// event, and the key events are queued for the focused client.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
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

#include "platform/keysyms.h"
#include "platform/posix/system_clock.h"
#include "platform/send_driver.h"
#include "platform/x11/spare_keycode_cache.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_layout.h"
#include "platform/x11/x11_lock_state.h"
#include "platform/x11/x11_parts.h"

namespace brellix::x11 {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a key that types a character waits after a key that types none
// (BackSpace, a cursor key, Tab) before it: LibreOffice Writer, in its GTK
// windows, applies such a key only after the characters that come within a
// few milliseconds of it (3 ms was enough there, 2 ms not), so a voiced
// mark's BackSpace took the voiced kana away instead of the plain one.
constexpr milliseconds kPauseAfterKeyWithoutCharacter{30};

// The most keys one reading of the server's key map covers, under one hold of
// the server: so many share its two round trips, other clients wait for at
// most so many keys (a few tenths of a millisecond), and the send is never
// further ahead of the server.
constexpr int kKeysPerReading = 16;
// The first keys of a send are read one by one, each under a hold of its own,
// so that the server is free between them: a send of a few keys (a Morse
// letter, a mark's join) costs what it did, and the user's turn comes at each.
constexpr std::size_t kKeysReadOneByOne = 8;

// One key of the send on this server: a key of the layout, or a spare (keycode 0
// until one is loaded with the keysym).
struct XKey {
  KeySym keysym = NoSymbol;
  std::optional<LayoutKey> onLayout;  // nothing: typed through a spare keycode
  bool isCapsLock = false;
  bool withModifiers = false;  // the stroke holds modifiers of its own
  bool typesCharacter = true;  // not a key such as BackSpace, a cursor key or Tab, nor a Ctrl or Alt stroke
};

// Whether a key types a character: its keysym is not one of the function and
// cursor keys (and the ISO keys beside them), and neither Ctrl nor Alt is held.
bool TypesCharacter(std::uint32_t keysym, std::uint8_t modifiers) {
  const bool functionKey = keysym >= 0xFE00 && keysym <= 0xFFFF;
  return !functionKey && (modifiers & (kCtrlBit | kAltBit)) == 0;
}

// The key type that gives four levels by Shift and one more real modifier
// (the layout's level three); nothing when the keymap has none.
struct FourLevels {
  int type = -1;
  unsigned int levelThree = 0;  // the real modifier of the third level
};

FourLevels FindFourLevels(XkbDescPtr xkb) {
  for (int t = 0; t < xkb->map->num_types; ++t) {
    const XkbKeyTypeRec& type = xkb->map->types[t];
    const unsigned int levelThree = type.mods.mask & ~static_cast<unsigned int>(ShiftMask);
    // One modifier, and not one a send or a lock uses.
    const bool single = levelThree != 0 && (levelThree & (levelThree - 1)) == 0;
    if (type.num_levels != 4 || !single || (levelThree & (LockMask | ControlMask | Mod1Mask)) != 0 ||
        (type.mods.mask & ShiftMask) == 0) {
      continue;
    }
    int levels[4] = {0, -1, -1, -1};
    for (int e = 0; e < type.map_count; ++e) {
      const XkbKTMapEntryRec& entry = type.map[e];
      if (!entry.active) continue;
      if (entry.mods.mask == ShiftMask) levels[1] = entry.level;
      if (entry.mods.mask == levelThree) levels[2] = entry.level;
      if (entry.mods.mask == (ShiftMask | levelThree)) levels[3] = entry.level;
    }
    if (levels[1] == 1 && levels[2] == 2 && levels[3] == 3) return FourLevels{t, levelThree};
  }
  return {};
}

class XTestTyper final : public KeyTyper {
 public:
  XTestTyper(Display* display, MappingWatch& watch, SpareWriteFault fault)
      : display_(display), watch_(watch), hasXkb_(watch.HasXkb()), fault_(fault) {
    int event = 0, error = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) == True;
  }

  Reason Begin(const std::vector<PlannedKey>& planned, const std::vector<KeyStroke>& strokes) override {
    if (!hasXTest_) return BRELLIX_REASON("brellix::Reason", "X サーバーに XTest 拡張がないため、キーを送れません。");
    if (!hasXkb_) return BRELLIX_REASON("brellix::Reason", "X サーバーに XKB 拡張がないため、キー配列を読めません。");
    trap_.emplace(display_);
    XkbStateRec state{};
    const Reason reason = Plan(planned, strokes, state);
    if (!reason.empty()) {
      trap_.reset();
      return reason;
    }
    const bool withModifiers = std::any_of(planned.begin(), planned.end(), [&](const PlannedKey& key) {
      return key.modifiers != kNoModifier;
    }) || std::any_of(keys_.begin(), keys_.end(), [](const XKey& key) {
      return key.onLayout && key.onLayout->shiftLevel;
    });
    locks_.emplace(display_, keyboard_.get(), state, state.locked_mods & numLockMask_, withModifiers);
    pressedBySend_.fill(false);
    lastBoundary_ = {};
    keysSinceReading_ = keysPerReading_ = 1;  // the first key reads
    return {};
  }

  Reason Ready(std::size_t index) override {
    index_ = index;
    if (index > 0 && keys_[index].typesCharacter && !keys_[index - 1].typesCharacter) {
      // From the moment the server has the key before, with the server free.
      EndReading();
      XSync(display_, False);
      std::this_thread::sleep_for(kPauseAfterKeyWithoutCharacter);
    }
    if (keys_[index].onLayout) {
      keycode_ = keys_[index].onLayout->keycode;
      return {};
    }
    // Loaded (and rested, if need be) with the server free.
    if (!spares_.Holding(Character(keys_[index]))) EndReading();
    const std::optional<SpareKeycodeCache::Spare> spare = SpareFor(index);
    if (!spare) {
      return BRELLIX_REASON("brellix::Reason", "配列にない文字を空きキーコードに割り当てられません: %1")
          .With(DescribeStroke((*strokes_)[strokeOf_[index]]));
    }
    keycode_ = spare->keycode;
    spareLevel_ = keys_[index].withModifiers ? 0 : spare->level;
    return {};
  }

  // At a key boundary: releases every modifier key that is down. A reading
  // of the server's key map is made at each of a send's first
  // kKeysReadOneByOne keys, then every kKeysPerReading keys, and sooner when
  // the server has told a change of the modifiers that held keys give (a key
  // pressed or let go on any device, the send's own modifiers too) or the
  // user's modifiers were kept off the key before; the keys between go on
  // what the reading saw. The server is held from the reading's second query
  // until the last key it covers is done, so that no other client's request
  // (a keyer's next press on Shift) comes between what the boundary sees and
  // the keys, which it would reach; the first query is made with the server
  // free, so other clients, the user's among them, get their turn. A key
  // that stays down is held on a device XTest cannot release: what was
  // released is pressed again and the server is let go.
  bool UserModifierHeld() override {
    released_.clear();
    if (keysSinceReading_ < keysPerReading_ && watch_.HeldModifierChanges() == modifierChanges_) {
      ++keysSinceReading_;
      return false;
    }
    EndHold();
    lastBoundary_ = QueryKeys();  // also waits for the previous keys' events
    XGrabServer(display_);
    holding_ = true;
    lastBoundary_ = QueryKeys();
    // Every change the server told before its answer has come with it; one
    // after it is the next keys' to see.
    modifierChanges_ = watch_.HeldModifierChangesBeforeReply();
    keysSinceReading_ = 1;
    keysPerReading_ = index_ < kKeysReadOneByOne ? 1 : kKeysPerReading;
    const std::vector<KeyCode> down = HeldModifierKeys(modifiers_.get(), lastBoundary_);
    if (down.empty()) return false;
    for (KeyCode keycode : down) XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    const KeyBits keys = QueryKeys();
    for (KeyCode keycode : down) {
      if (!IsDown(keys, keycode)) released_.push_back(keycode);
    }
    // The next key reads again: the modifiers pressed again after this one are the user's.
    keysPerReading_ = 1;
    if (HeldModifierKeys(modifiers_.get(), keys).empty()) return false;
    KeyDone();
    XFlush(display_);
    return true;
  }

  Reason Modifier(ModifierBits modifier, bool down) override {
    const int row = ForModifier<int>(modifier, Mod1MapIndex, ControlMapIndex, ShiftMapIndex);
    Press(ModifierKey(modifiers_.get(), row), down);
    return {};
  }

  Reason Key(std::size_t index, std::uint8_t held) override {
    const XKey& key = keys_[index];
    locks_->BeforeKey(key.onLayout ? key.onLayout->group : LockStateGuard::kAnyGroup, key.isCapsLock);
    // The key's own Shift level, unless the stroke holds Shift already.
    const bool levelShift = key.onLayout && key.onLayout->shiftLevel && (held & kShiftBit) == 0;
    // A character on a spare's higher level is typed with no modifier of
    // its own (one with a modifier has every level of its keycode).
    const unsigned int latch = key.onLayout ? 0U
                                            : ((spareLevel_ & 1) != 0 ? ShiftMask : 0U) |
                                                  ((spareLevel_ & 2) != 0 ? fourLevels_.levelThree : 0U);
    if (levelShift) Press(ModifierKey(modifiers_.get(), ShiftMapIndex), true);
    if (latch != 0) XkbLatchModifiers(display_, XkbUseCoreKbd, latch, latch);
    Press(keycode_, true);
    Press(keycode_, false);
    // The key uses the latch up; this only makes sure.
    if (latch != 0) XkbLatchModifiers(display_, XkbUseCoreKbd, latch, 0);
    if (levelShift) Press(ModifierKey(modifiers_.get(), ShiftMapIndex), false);
    if (key.isCapsLock) locks_->CapsLockTyped();
    if (!key.onLayout) spares_.Typed(keycode_, SteadyClock::now());
    return {};
  }

  // The user's modifiers are theirs again between keys, and the server once
  // the last key of a reading is done. The key goes out now: left in the
  // buffer until the next key's boundary, it took a Shift the user pressed
  // after seeing the keys before it arrive.
  void KeyDone() override {
    for (KeyCode modifier : released_) XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
    released_.clear();
    if (keysSinceReading_ >= keysPerReading_) EndHold();
    XFlush(display_);
  }

  Reason End() override {
    EndHold();
    locks_.reset();
    ReleaseLeftDown();
    const int code = trap_->Caught();
    trap_.reset();
    if (code == 0) return {};
    char text[128] = {};
    XGetErrorText(display_, code, text, sizeof text);
    // %1 the server's own words.
    return BRELLIX_REASON("brellix::Reason", "X サーバーがキーの送信を拒みました: %1").With(std::string(text));
  }

  // Gives every spare back empty, after the rest a recently typed one needs.
  void EmptySpares() {
    if (!spares_.AnyLoaded()) return;
    ErrorTrap trap(display_);
    if (!RefreshKeymapIfChanged()) return;
    WriteSpares(spares_.AllEmpty());
  }

  void KeyingStopped() {
    if (!hasXkb_) return;
    ErrorTrap trap(display_);
    EmptySpares();
    // A Shift or Ctrl latched by the last Morse taps is not the user's latch.
    XkbLatchModifiers(display_, XkbUseCoreKbd, ShiftMask | ControlMask, 0);
    XSync(display_, False);
  }

  // The mask key: the keycode the cache keeps free of symbols, pressed and
  // released. Nothing waits for the server: the events only have to reach it
  // while the user's Shift or Ctrl is still down, and they are on their way.
  void TypeMask() {
    if (!hasXTest_ || !hasXkb_) return;
    if (watch_.Generation() != keymapGeneration_ || !keyboard_) {
      ErrorTrap trap(display_);
      if (!RefreshKeymapIfChanged()) return;
    }
    const std::optional<KeyCode> mask = spares_.Mask();
    if (!mask || SwitchesStickyKeysOff()) return;
    XTestFakeKeyEvent(display_, *mask, True, CurrentTime);
    XTestFakeKeyEvent(display_, *mask, False, CurrentTime);
    XFlush(display_);
  }

  // Under StickyKeys the server switches StickyKeys off when a key goes down
  // while a modifier is held (AccessX's two-keys rule, on by default): the
  // user's setting comes first, so no mask is typed then. One round trip.
  bool SwitchesStickyKeysOff() {
    if (XkbGetControls(display_, XkbControlsEnabledMask | XkbAccessXKeysMask, keyboard_.get()) != Success) return true;
    const XkbControlsPtr controls = keyboard_->ctrls;
    return (controls->enabled_ctrls & XkbStickyKeysMask) != 0 && (controls->ax_options & XkbAX_TwoKeysMask) != 0;
  }

  bool SparesIdleFor(milliseconds limit) const {
    return spares_.AnyLoaded() && SteadyClock::now() - spares_.LastUse() >= limit;
  }

 private:
  // Every key resolved on the layout or marked for a spare; the reason when
  // one cannot be typed at all.
  // `state` gets the keyboard's state the keys were resolved in.
  Reason Plan(const std::vector<PlannedKey>& planned, const std::vector<KeyStroke>& strokes,
                   XkbStateRec& state) {
    if (!RefreshKeymapIfChanged()) return BRELLIX_REASON("brellix::Reason", "X サーバーからキー配列を読めません。");
    XkbGetState(display_, XkbUseCoreKbd, &state);
    const unsigned int keptLocked = state.locked_mods & numLockMask_;
    keys_.clear();
    strokeOf_.clear();
    strokes_ = &strokes;
    bool needsSpare = false;
    for (const PlannedKey& key : planned) {
      const KeySym keysym = PlannedKeysym(key);
      XKey x{keysym, LookUp(keysym, state.group, keptLocked), keysym == XK_Caps_Lock, key.modifiers != kNoModifier,
             TypesCharacter(keysym, key.modifiers)};
      needsSpare = needsSpare || !x.onLayout;
      keys_.push_back(x);
      strokeOf_.push_back(key.stroke);
    }
    if (needsSpare && spares_.Empty()) return BRELLIX_REASON("brellix::Reason", "配列にない文字を送るための空きキーコードがありません。");
    return {};
  }

  // Reads the keymap again when the server said someone else changed it.
  bool RefreshKeymapIfChanged() {
    const std::uint64_t generation = watch_.Generation();
    if (generation == keymapGeneration_ && keyboard_ && !keymapStale_) return true;
    keymapStale_ = false;
    keyboard_.reset(XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    modifiers_.reset(XGetModifierMapping(display_));
    if (!keyboard_ || !modifiers_) return false;
    lookups_.clear();
    // Read from the keymap in hand: Xlib's own copy would be fetched again
    // after every spare-key write.
    numLockMask_ = NumLockMask(keyboard_.get(), modifiers_.get());
    fourLevels_ = FindFourLevels(keyboard_.get());
    spares_.Reconcile(
        keyboard_->min_key_code, keyboard_->max_key_code,
        [&](std::uint8_t keycode) { return ContentsOf(keyboard_.get(), modifiers_.get(), keycode); },
        fourLevels_.type >= 0 ? 4 : 2);
    keymapGeneration_ = generation;
    return true;
  }

  // FindOnLayout, remembered until the keymap changes: a send of a character
  // typed before does not search the keymap again.
  std::optional<LayoutKey> LookUp(KeySym keysym, int activeGroup, unsigned int keptLocked) {
    const auto key = std::tuple{keysym, activeGroup, keptLocked};
    if (const auto found = lookups_.find(key); found != lookups_.end()) return found->second;
    return lookups_[key] = FindOnLayout(keyboard_.get(), keysym, activeGroup, keptLocked,
                                        [&](KeyCode keycode) { return spares_.IsSpare(keycode); });
  }

  // Lets the server go, if the send holds it.
  void EndHold() {
    if (holding_) XUngrabServer(display_);
    holding_ = false;
  }

  // Lets the server go before a wait; the next key reads afresh.
  void EndReading() {
    EndHold();
    keysSinceReading_ = keysPerReading_;
  }

  // One round trip: the key map as the server has it after every event sent so far.
  KeyBits QueryKeys() {
    KeyBits keys{};
    XQueryKeymap(display_, keys.data());
    return keys;
  }

  void Press(KeyCode keycode, bool down) {
    if (keycode == 0) return;
    if (down) pressedBySend_[keycode] = true;
    XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
  }

  // After the send: a key the send pressed that is down now, and was not down
  // at the last key boundary (so the user does not hold it), is released.
  void ReleaseLeftDown() {
    const KeyBits keys = QueryKeys();
    bool released = false;
    for (int code = 0; code < 256; ++code) {
      const auto keycode = static_cast<KeyCode>(code);
      if (!pressedBySend_[keycode] || !IsDown(keys, keycode) || IsDown(lastBoundary_, keycode)) continue;
      XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
      released = true;
    }
    if (released) XSync(display_, False);
  }

  static SpareKeycodeCache::Wanted Character(const XKey& key) {
    return {static_cast<std::uint32_t>(key.keysym), key.withModifiers};
  }

  // The spare that types keys_[index]: the one already loaded with it, or,
  // after loading the next batch of missing characters of the send, its new
  // one; nothing when the write failed.
  std::optional<SpareKeycodeCache::Spare> SpareFor(std::size_t index) {
    if (const auto spare = spares_.Holding(Character(keys_[index]))) return spare;
    std::vector<SpareKeycodeCache::Wanted> upcoming;
    for (std::size_t i = index; i < keys_.size(); ++i) {
      if (!keys_[i].onLayout) upcoming.push_back(Character(keys_[i]));
    }
    if (!WriteSpares(spares_.Batch(upcoming))) return std::nullopt;
    return spares_.Holding(Character(keys_[index]));
  }

  // Writes the keycodes of the spares whose keysym changes in one XKB request
  // over the range they span: one mapping change for the clients to follow,
  // however scattered the spares are. Keys between them are sent back as the
  // server gave them. A spare written or typed within kSpareRest is rested
  // first. False when room for a keycode's keysyms could not be made (what
  // was written still goes out), or when the server refused the write (then
  // nothing was written, and the keymap is read again before the next send).
  bool WriteSpares(std::vector<std::uint32_t> wanted) {
    XkbDescPtr xkb = keyboard_.get();
    const std::vector<SpareKeycodeCache::Spare>& spares = spares_.Spares();
    const int levels = spares_.LevelsPerKey();
    int low = 256;
    int high = -1;
    bool complete = true;
    for (std::size_t first = 0; first < spares.size(); first += static_cast<std::size_t>(levels)) {
      // The levels of one keycode, in order.
      const KeyCode keycode = spares[first].keycode;
      bool changes = false;
      bool empty = true;
      for (int level = 0; level < levels; ++level) {
        changes = changes || spares[first + level].loaded != wanted[first + level];
        empty = empty && wanted[first + level] == SpareKeycodeCache::kEmpty;
      }
      if (!changes) continue;
      XkbSymMapPtr map = &xkb->map->key_sym_map[keycode];
      if (empty) {
        map->group_info = XkbSetGroupInfo(0, XkbOutOfRangeGroupInfo(map->group_info), 0);
        map->width = 0;
      } else {
        // One group; with one character a keycode, the same keysym on both
        // levels of the two-level type, so that Shift cannot change it.
        const int width = levels == 1 ? 2 : levels;
        // Room first, while the key still counts its old symbols: resizing
        // after the counts change would hand back a slot other keys share.
        KeySym* symbols = fault_ == SpareWriteFault::NoRoom ? nullptr : XkbResizeKeySyms(xkb, keycode, width);
        if (symbols == nullptr) {
          for (int level = 0; level < levels; ++level) wanted[first + level] = spares[first + level].loaded;
          complete = false;
          continue;
        }
        map->kt_index[0] = static_cast<unsigned char>(levels == 4 ? fourLevels_.type : XkbTwoLevelIndex);
        if (fault_ == SpareWriteFault::Refused) map->kt_index[0] = static_cast<unsigned char>(xkb->map->num_types);
        map->group_info = XkbSetGroupInfo(1, XkbOutOfRangeGroupInfo(map->group_info), 0);
        map->width = static_cast<unsigned char>(width);
        for (int level = 0; level < width; ++level) {
          const std::uint32_t keysym = wanted[first + (levels == 1 ? 0 : level)];
          symbols[level] = keysym == SpareKeycodeCache::kEmpty || keysym == SpareKeycodeCache::kStale ? NoSymbol : keysym;
        }
      }
      low = std::min(low, static_cast<int>(keycode));
      high = std::max(high, static_cast<int>(keycode));
    }
    if (high < 0) return complete;
    // A client may lag behind the whole stream of key events, not one key's:
    // the rest lets it take in everything typed through spares so far.
    // The keys typed last go out first: resting with them still in our buffer
    // would give the client no time at all.
    if (const auto restUntil = spares_.RestUntil(wanted, SteadyClock::now())) {
      XFlush(display_);
      std::this_thread::sleep_until(*restUntil);
    }
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(low);
    changes.num_key_syms = static_cast<unsigned char>(high - low + 1);
    watch_.ExpectOwnSymbolChange(low, high - low + 1);
    ErrorTrap refused(display_);
    XkbChangeMap(display_, xkb, &changes);
    if (refused.Caught() != 0) {
      // The keymap in hand is no longer the server's.
      keymapStale_ = true;
      return false;
    }
    spares_.Written(wanted, SteadyClock::now());
    return complete;
  }

  Display* display_;
  MappingWatch& watch_;
  bool hasXkb_ = false;
  SpareWriteFault fault_;
  bool keymapStale_ = false;  // a refused write left the keymap in hand unlike the server's
  FourLevels fourLevels_;
  bool hasXTest_ = false;
  std::uint64_t keymapGeneration_ = 0;
  unsigned int numLockMask_ = 0;  // of the keymap in hand
  KeyboardDescPtr keyboard_;
  ModifierMapPtr modifiers_;
  SpareKeycodeCache spares_;
  std::map<std::tuple<KeySym, int, unsigned int>, std::optional<LayoutKey>> lookups_;
  // The send under way.
  std::optional<ErrorTrap> trap_;
  std::optional<LockStateGuard> locks_;
  std::vector<XKey> keys_;
  std::vector<std::size_t> strokeOf_;
  const std::vector<KeyStroke>* strokes_ = nullptr;
  KeyCode keycode_ = 0;  // of the key in hand
  int spareLevel_ = 0;   // the level of the spare it is on, when it is on one
  std::vector<KeyCode> released_;  // the user's modifiers let go for the key in hand
  bool holding_ = false;           // the server is held for the keys of the last reading
  int keysSinceReading_ = 0;       // the keys whose boundary the last reading covers
  int keysPerReading_ = 1;         // how many it may cover
  std::size_t index_ = 0;          // the key in hand
  std::uint64_t modifierChanges_ = 0;  // the changes of held modifiers told before the last reading
  KeyBits lastBoundary_{};
  std::array<bool, 256> pressedBySend_{};
};

class XTestKeySender final : public KeySender {
 public:
  XTestKeySender(Display* display, MappingWatch& watch, milliseconds spareIdleLimit, SpareWriteFault fault)
      : typer_(display, watch, fault), spareIdleLimit_(spareIdleLimit) {}
  ~XTestKeySender() override { typer_.EmptySpares(); }

  // Also when an end of the program cut the send short: what was typed stays,
  // the rest is dropped, and no message box holds up the end.
  SendResult Send(const std::vector<KeyStroke>& strokes) override { return driver_.Send(typer_, strokes); }
  KeyTyper& Typer() { return typer_; }
  void KeyingStopped() override { typer_.KeyingStopped(); }
  void MaskModifierPress() override { typer_.TypeMask(); }
  void Idle() override {
    if (typer_.SparesIdleFor(spareIdleLimit_)) typer_.EmptySpares();
  }

 private:
  XTestTyper typer_;
  milliseconds spareIdleLimit_;
  SystemClock clock_;
  SystemPause pause_;
  SendDriver driver_{clock_, pause_};
};

}  // namespace

std::unique_ptr<KeySender> MakeXTestKeySender(_XDisplay* display, MappingWatch& watch,
                                              std::chrono::milliseconds spareIdleLimit, SpareWriteFault fault) {
  return std::make_unique<XTestKeySender>(display, watch, spareIdleLimit, fault);
}

KeyTyper& XTestTyperOf(KeySender& sender) { return static_cast<XTestKeySender&>(sender).Typer(); }

}  // namespace brellix::x11
