// Types key strokes with XTest into whatever window has the focus.
//
// Every character is looked up in the XKB keymap that is active at the moment of
// the send (keycode, group and shift level), so punctuation lands right on a US
// as on a Japanese 106 layout and a layout switched meanwhile is followed.
// Characters that are on no key are typed through spare keycodes (keycodes
// without symbols) loaded for the send. A client reads the mapping of a key when
// it gets to the key event, not when the event was made; each remap costs every
// client a keymap refresh, and a client that refreshes between two quick remaps
// of one key may miss the second. So the spares are loaded in batches with the
// next distinct characters of the send, and a spare keycode is written again
// only when its last write and the last key typed through it are kSpareRest old.
// After the send every spare is emptied again, after the same rest.
//
// Modifier keys held at the start of the send are released first and pressed
// again at the end, and Caps Lock is unlocked for the send, so neither leaks into
// the typed text. The send returns after XSync: the X server has processed every
// event, and the key events are queued for the focused client.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/x11/x11_parts.h"

namespace brellix::x11 {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long spare keycodes stay as they are after being written or typed, so that
// a busy client has read both the mapping and the key events before the next write.
constexpr milliseconds kSpareRest{150};
// How long a modifier key that XTest cannot release (one held on a physical
// keyboard) may stay down before the send gives up rather than type with it.
constexpr milliseconds kHeldKeyReleaseWait{1500};
// The polling step while waiting for such a key to be let go.
constexpr milliseconds kHeldKeyPollStep{2};
// The most spare keycodes one batch loads; a text rarely has more distinct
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

KeySym KeysymForNamedKey(NamedKey key) {
  switch (key) {
    case NamedKey::Backspace: return XK_BackSpace;
    case NamedKey::Break: return XK_Break;
    case NamedKey::CapsLock: return XK_Caps_Lock;
    case NamedKey::Delete: return XK_Delete;
    case NamedKey::Down: return XK_Down;
    case NamedKey::End: return XK_End;
    case NamedKey::Enter: return XK_Return;
    case NamedKey::Escape: return XK_Escape;
    case NamedKey::Help: return XK_Help;
    case NamedKey::Home: return XK_Home;
    case NamedKey::Insert: return XK_Insert;
    case NamedKey::Left: return XK_Left;
    case NamedKey::NumLock: return XK_Num_Lock;
    case NamedKey::PageDown: return XK_Next;
    case NamedKey::PageUp: return XK_Prior;
    case NamedKey::PrintScreen: return XK_Print;
    case NamedKey::Right: return XK_Right;
    case NamedKey::ScrollLock: return XK_Scroll_Lock;
    case NamedKey::Tab: return XK_Tab;
    case NamedKey::Up: return XK_Up;
    case NamedKey::Add: return XK_KP_Add;
    case NamedKey::Subtract: return XK_KP_Subtract;
    case NamedKey::Multiply: return XK_KP_Multiply;
    case NamedKey::Divide: return XK_KP_Divide;
    default: break;
  }
  const auto f = static_cast<int>(key) - static_cast<int>(NamedKey::F1);
  if (f >= 0 && f < 16) return XK_F1 + static_cast<KeySym>(f);
  return NoSymbol;
}

// The keysym of a character: Latin-1 keysyms equal the code point; every other
// character has the Unicode keysym 0x01000000 + code point. Control characters
// that a text can carry become their keys.
KeySym KeysymForCharacter(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    default: break;
  }
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return NoSymbol;
  if (c >= 0xD800 && c <= 0xDFFF) return NoSymbol;
  if (c > 0x10FFFF) return NoSymbol;
  if (c <= 0xFF) return static_cast<KeySym>(c);
  return 0x01000000UL + static_cast<KeySym>(c);
}

// ---- The sender ----------------------------------------------------------------

class XTestKeySender final : public KeySender {
 public:
  explicit XTestKeySender(Display* display) : display_(display) {
    int event = 0, error = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) == True;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    int opcode = 0;
    hasXkb_ = XkbQueryExtension(display_, &opcode, &xkbEventBase_, &error, &major, &minor) == True;
    if (hasXkb_) {
      // A layout switch (setxkbmap) or a remap by anyone marks our copy stale.
      XkbSelectEvents(display_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                      XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    }
  }

  ~XTestKeySender() override { RestoreSpares(); }

  SendResult Send(const std::vector<KeyStroke>& strokes) override {
    if (!hasXTest_) return Fail("X サーバーに XTest 拡張がないため、キーを送れません。");
    if (!hasXkb_) return Fail("X サーバーに XKB 拡張がないため、キー配列を読めません。");
    if (strokes.empty()) return {};

    ErrorTrap trap(display_);
    if (!RefreshKeymapIfChanged()) return Fail("X サーバーからキー配列を読めません。");
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);

    // Every stroke is resolved before the first key goes down, so a stroke that
    // cannot be typed leaves the focused window untouched.
    std::vector<KeyPlan> plans;
    plans.reserve(strokes.size());
    const unsigned int lockedOthers = state.locked_mods & ~static_cast<unsigned int>(LockMask);
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      const KeyStroke& stroke = strokes[i];
      if (stroke.kind == KeyStroke::Kind::Character && stroke.character == U'\n' && i > 0 &&
          strokes[i - 1].kind == KeyStroke::Kind::Character && strokes[i - 1].character == U'\r') {
        continue;  // CR LF is one line break
      }
      std::optional<KeyPlan> plan = Plan(stroke, state.group, lockedOthers);
      if (!plan) return Fail("このキーは入力できません: " + DescribeStroke(stroke));
      plans.push_back(*plan);
    }
    if (NeedsSpare(plans) && spares_.empty()) {
      return Fail("配列にない文字を送るための空きキーコードがありません。");
    }

    const std::vector<KeyCode> heldAgain = ReleaseHeldModifiers();
    if (StillHeldModifier()) {
      return Fail("押されたままの修飾キーがあるため、キーを送れません。");
    }
    const bool capsWasLocked = (state.locked_mods & LockMask) != 0;
    bool capsWanted = capsWasLocked;
    bool capsLocked = capsWasLocked;
    const int originalGroup = state.locked_group;
    int group = state.group;

    for (std::size_t i = 0; i < plans.size(); ++i) {
      const KeyPlan& plan = plans[i];
      if (capsLocked && !plan.isCapsLock) {
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
        capsLocked = false;
      }
      if (plan.keycode != 0 && plan.group != group) {
        XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(plan.group));
        group = plan.group;
      }
      TypeKey(plan, plan.keycode != 0 ? plan.keycode : SpareFor(plans, i));
      if (plan.isCapsLock) {
        capsWanted = !capsWanted;
        capsLocked = !capsLocked;
      }
    }

    if (group != state.group) XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(originalGroup));
    if (capsLocked != capsWanted) {
      XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, capsWanted ? LockMask : 0);
    }
    for (KeyCode keycode : heldAgain) XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    RestoreSpares();
    XSync(display_, False);
    if (int code = trap.Caught(); code != 0) {
      char text[128] = {};
      XGetErrorText(display_, code, text, sizeof text);
      return Fail(std::string("X サーバーがキーの送信を拒みました: ") + text);
    }
    return {};
  }

 private:
  static SendResult Fail(std::string reason) { return SendResult{false, std::move(reason)}; }

  static bool NeedsSpare(const std::vector<KeyPlan>& plans) {
    for (const KeyPlan& plan : plans) {
      if (plan.keycode == 0) return true;
    }
    return false;
  }

  // Reads the keymap again when the server said it changed since the last send.
  bool RefreshKeymapIfChanged() {
    while (XPending(display_) > 0) {
      XEvent event{};
      XNextEvent(display_, &event);
      if (event.type == xkbEventBase_ || event.type == MappingNotify) keymapStale_ = true;
    }
    if (!keymapStale_ && keyboard_) return true;
    keyboard_.reset(XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    modifiers_.reset(XGetModifierMapping(display_));
    if (!keyboard_ || !modifiers_) return false;
    FindSpares();
    keymapStale_ = false;
    return true;
  }

  // Keycodes with no symbols and no modifier are free for characters of our own.
  void FindSpares() {
    spares_.clear();
    for (int code = keyboard_->max_key_code; code >= keyboard_->min_key_code; --code) {
      const auto keycode = static_cast<KeyCode>(code);
      if (HasSymbols(keycode) || CarriesModifier(keycode)) continue;
      spares_.insert(spares_.begin(), Spare{keycode, NoSymbol});
      if (spares_.size() == kMaxSpareKeycodes) break;
    }
  }

  bool HasSymbols(KeyCode keycode) const {
    const int count = XkbKeyNumSyms(keyboard_.get(), keycode);
    const KeySym* symbols = XkbKeySymsPtr(keyboard_.get(), keycode);
    for (int i = 0; i < count; ++i) {
      if (symbols[i] != NoSymbol) return true;
    }
    return false;
  }

  bool CarriesModifier(KeyCode keycode) const {
    const int count = 8 * modifiers_->max_keypermod;
    for (int i = 0; i < count; ++i) {
      if (modifiers_->modifiermap[i] == keycode) return true;
    }
    return false;
  }

  // The first keycode that carries the modifier of the given row (ShiftMapIndex...).
  KeyCode ModifierKey(int row) const {
    for (int i = 0; i < modifiers_->max_keypermod; ++i) {
      const KeyCode keycode = modifiers_->modifiermap[row * modifiers_->max_keypermod + i];
      if (keycode != 0) return keycode;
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
  std::optional<KeyPlan> FindOnLayout(KeySym keysym, int activeGroup, unsigned int lockedOthers) const {
    XkbDescPtr xkb = keyboard_.get();
    std::optional<KeyPlan> elsewhere;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
      const auto keycode = static_cast<KeyCode>(code);
      const int groups = XkbKeyNumGroups(xkb, keycode);
      for (int group = 0; group < groups; ++group) {
        for (const bool shift : {false, true}) {
          const unsigned int mods = lockedOthers | (shift ? ShiftMask : 0U);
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

  std::optional<KeyPlan> Plan(const KeyStroke& stroke, int activeGroup, unsigned int lockedOthers) const {
    const KeySym keysym = stroke.kind == KeyStroke::Kind::Named ? KeysymForNamedKey(stroke.key)
                                                                 : KeysymForCharacter(stroke.character);
    if (keysym == NoSymbol) return std::nullopt;
    KeyPlan plan = FindOnLayout(keysym, activeGroup, lockedOthers)
                       .value_or(KeyPlan{keysym, 0, activeGroup, false, kNoModifier, false});
    plan.modifiers = stroke.modifiers;
    plan.isCapsLock = keysym == XK_Caps_Lock;
    return plan;
  }

  // Releases every Shift, Ctrl, Alt and other modifier key that is down now and
  // returns those that went up, to be pressed again after the send.
  std::vector<KeyCode> ReleaseHeldModifiers() {
    std::array<char, 32> keys{};
    XQueryKeymap(display_, keys.data());
    std::vector<KeyCode> released;
    for (int row : {ShiftMapIndex, ControlMapIndex, Mod1MapIndex, Mod3MapIndex, Mod4MapIndex, Mod5MapIndex}) {
      for (int i = 0; i < modifiers_->max_keypermod; ++i) {
        const KeyCode keycode = modifiers_->modifiermap[row * modifiers_->max_keypermod + i];
        if (keycode == 0 || !IsDown(keys, keycode)) continue;
        if (std::find(released.begin(), released.end(), keycode) != released.end()) continue;
        XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
        released.push_back(keycode);
      }
    }
    XSync(display_, False);
    XQueryKeymap(display_, keys.data());
    std::erase_if(released, [&](KeyCode keycode) { return IsDown(keys, keycode); });
    return released;
  }

  // True while a modifier key is still down after our release; XTest cannot
  // release a key held on another input device, so wait a while for the user.
  bool StillHeldModifier() {
    const auto deadline = SteadyClock::now() + kHeldKeyReleaseWait;
    for (;;) {
      std::array<char, 32> keys{};
      XQueryKeymap(display_, keys.data());
      bool held = false;
      for (int row : {ShiftMapIndex, ControlMapIndex, Mod1MapIndex, Mod3MapIndex, Mod4MapIndex, Mod5MapIndex}) {
        for (int i = 0; i < modifiers_->max_keypermod; ++i) {
          const KeyCode keycode = modifiers_->modifiermap[row * modifiers_->max_keypermod + i];
          if (keycode != 0 && IsDown(keys, keycode)) held = true;
        }
      }
      if (!held) return false;
      if (SteadyClock::now() >= deadline) return true;
      std::this_thread::sleep_for(kHeldKeyPollStep);
    }
  }

  static bool IsDown(const std::array<char, 32>& keys, KeyCode keycode) {
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8) & 1U) != 0;
  }

  void TypeKey(const KeyPlan& plan, KeyCode keycode) {
    std::vector<KeyCode> modifierKeys;
    if (plan.modifiers & kAltBit) modifierKeys.push_back(ModifierKey(Mod1MapIndex));
    if (plan.modifiers & kCtrlBit) modifierKeys.push_back(ModifierKey(ControlMapIndex));
    if ((plan.modifiers & kShiftBit) || plan.shiftLevel) modifierKeys.push_back(ModifierKey(ShiftMapIndex));
    for (KeyCode modifier : modifierKeys) {
      if (modifier != 0) XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) {
      if (*it != 0) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    }
    XSync(display_, False);
    if (plan.keycode == 0) lastSpareTouch_ = SteadyClock::now();
  }

  // ---- Spare keycodes --------------------------------------------------------

  struct Spare {
    KeyCode keycode;
    KeySym loaded;  // what the server has on it; NoSymbol while empty
  };

  // The spare keycode that types plans[index]: the one already loaded with it,
  // or, after loading the next batch of characters the send needs, its new one.
  KeyCode SpareFor(const std::vector<KeyPlan>& plans, std::size_t index) {
    const KeySym keysym = plans[index].keysym;
    for (const Spare& spare : spares_) {
      if (spare.loaded == keysym) return spare.keycode;
    }
    std::vector<KeySym> batch;
    for (std::size_t i = index; i < plans.size() && batch.size() < spares_.size(); ++i) {
      if (plans[i].keycode == 0 && std::find(batch.begin(), batch.end(), plans[i].keysym) == batch.end()) {
        batch.push_back(plans[i].keysym);
      }
    }
    // Characters of the batch already on a spare stay where they are.
    std::vector<KeySym> wanted(spares_.size(), NoSymbol);
    std::vector<KeySym> toPlace;
    for (KeySym symbol : batch) {
      auto kept = std::find_if(spares_.begin(), spares_.end(), [&](const Spare& s) { return s.loaded == symbol; });
      if (kept != spares_.end()) {
        wanted[static_cast<std::size_t>(kept - spares_.begin())] = symbol;
      } else {
        toPlace.push_back(symbol);
      }
    }
    for (std::size_t i = 0, next = 0; i < wanted.size() && next < toPlace.size(); ++i) {
      if (wanted[i] == NoSymbol) wanted[i] = toPlace[next++];
    }
    WriteSpares(wanted);
    for (const Spare& spare : spares_) {
      if (spare.loaded == keysym) return spare.keycode;
    }
    return spares_.front().keycode;  // not reached: the batch starts with keysym
  }

  // Writes the spares whose keysym changes, once they have rested, in one XKB
  // request over the range they span: one mapping change for the clients to
  // follow, however scattered the spares are. Keys between them are sent back
  // as the server gave them.
  void WriteSpares(const std::vector<KeySym>& wanted) {
    XkbDescPtr xkb = keyboard_.get();
    int low = 256;
    int high = -1;
    for (std::size_t i = 0; i < spares_.size(); ++i) {
      if (spares_[i].loaded == wanted[i]) continue;
      const KeyCode keycode = spares_[i].keycode;
      low = std::min(low, static_cast<int>(keycode));
      high = std::max(high, static_cast<int>(keycode));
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
      spares_[i].loaded = wanted[i];
    }
    if (high < 0) return;
    std::this_thread::sleep_until(lastSpareTouch_ + kSpareRest);
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(low);
    changes.num_key_syms = static_cast<unsigned char>(high - low + 1);
    XkbChangeMap(display_, xkb, &changes);
    XSync(display_, False);
    lastSpareTouch_ = SteadyClock::now();
  }

  // Empties the spares again, as they were before the send.
  void RestoreSpares() { WriteSpares(std::vector<KeySym>(spares_.size(), NoSymbol)); }

  Display* display_;
  bool hasXTest_ = false;
  bool hasXkb_ = false;
  int xkbEventBase_ = -1;
  bool keymapStale_ = true;
  KeyboardDescPtr keyboard_;
  ModifierMapPtr modifiers_;
  std::vector<Spare> spares_;  // in keycode order
  SteadyClock::time_point lastSpareTouch_{};  // last write of a spare or key typed on one
};

}  // namespace

std::unique_ptr<KeySender> MakeXTestKeySender(_XDisplay* display) {
  return std::make_unique<XTestKeySender>(display);
}

}  // namespace brellix::x11
