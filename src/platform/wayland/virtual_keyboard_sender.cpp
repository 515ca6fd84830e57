// Types key strokes through a virtual keyboard of our own on the compositor's seat.
//
// Every send brings its own keymap: one key per distinct character of the send
// (the character on the first level, its capital on the Shift level; once the
// codes run out, characters without case share keys, the second typed with
// Shift), each
// named key on its own key, plus Shift, Ctrl and Alt keys. The compositor
// hands a new keymap to the focused client before the keys that follow it, in
// order, so any Unicode character types and no key is ever remapped under a
// client still reading the last one. A send with more distinct characters than
// one keymap has keys for is typed in parts, each with its keymap.
//
// Characters go on the codes of a keyboard's printing keys, never on the code
// of an editing or control key: a client may act on a
// key's code as well as on its keysym (a browser takes the code of Escape,
// Enter or Tab as that key whatever it types). Named keys go on their own codes.
//
// The virtual keyboard has a modifier state of its own, which the compositor
// reports to the client while the keyboard types: the Shift or Ctrl the user
// holds on a real keyboard does not reach the typed text. Modifiers are set
// explicitly around each stroke and cleared after it, and every key pressed is
// released before the next, so no key is left down.
//
// The keys are paced, and written in batches: a compositor drops a client
// whose queue of events fills up, a client busy drawing reads none for a
// while, and the queue holds far more keys in few large writes than in many
// small ones. Every wait on the compositor has a deadline. Send returns after
// a round trip: the compositor has processed every request, and has queued the
// key events to the focused client, in order.
#include "platform/wayland/virtual_keyboard_sender.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

#include "platform/keysyms.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/system_clock.h"
#include "platform/send_driver.h"
#include "platform/wayland/wayland_handles.h"
#include "platform/wayland/wayland_round_trip.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace brellix {
namespace {

// Keycodes of the keymaps we make, in XKB numbering (the evdev code plus 8).
constexpr std::uint32_t kEvdevOffset = 8;
// The modifier keys sit where a PC keyboard has them.
constexpr std::uint32_t kShiftKeycode = 42 + kEvdevOffset;
constexpr std::uint32_t kCtrlKeycode = 29 + kEvdevOffset;
constexpr std::uint32_t kAltKeycode = 56 + kEvdevOffset;
// Characters go on the printing keys of a PC keyboard (the rows of digits and
// letters, the ISO and Japanese extra keys), all of which a client of the X
// protocol (Xwayland) can still receive. Not on codes no key has (84, 195-199):
// a browser drops the characters typed on them.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 6> kTextEvdevRanges = {{
    {2, 13}, {16, 27}, {30, 41}, {43, 53}, {86, 86}, {89, 89},
}};
// Named keys go on their own keys' evdev codes, in the order of NamedKey.
constexpr std::array<std::uint32_t, 40> kNamedKeyEvdevCodes = {
    14,  119, 58,  111, 108, 107, 28,  1,   138, 102,  // Backspace, Pause (Break), CapsLock ... Home
    110, 105, 69,  109, 104, 99,  106, 70,  15,  103,  // Insert ... Up
    59,  60,  61,  62,  63,  64,  65,  66,  67,  68,   // F1 ... F10
    87,  88,  183, 184, 185, 186,                      // F11 ... F16
    78,  74,  55,  98,                                 // the keypad's + - * /
};
// The mask key, typed while a Shift or Ctrl source is down so that the press is
// a combination for an input method: a code no PC key sends, which no keymap of
// ours gives a symbol.
constexpr std::uint32_t kMaskKeycode = 195 + kEvdevOffset;
// How long a new keyboard is left alone before its first keys. On a seat that
// had no keyboard (a user keying with the mouse or a switch alone) the focused
// client binds one only when ours appears, and keys sent before it has are lost.
constexpr std::chrono::milliseconds kNewKeyboardSettle{250};
// How long a key without credit waits before the credit is reckoned again.
constexpr std::uint32_t kPaceStep = 1;
// The pace's credit is kept in thousandths of a key, so that it grows by
// keysPerSecond every millisecond.
constexpr std::uint64_t kCreditPerKey = 1000;
// What we write out at most at once: three quarters of libwayland's 4 KiB buffer, which
// would otherwise be written out by itself with no deadline, and whose overflow
// towards a stopped compositor breaks the connection. A key is two requests of
// 20 bytes, a modifier change 24 more.
constexpr std::size_t kFlushBytes = 3072;
constexpr std::size_t kKeyRequestBytes = 20;
constexpr std::size_t kModifiersRequestBytes = 24;
// What a key that turns the Shift level on or off counts for in the pace, in
// plain keys: its modifier change adds more than half the bytes the client
// reads, counted with a margin.
constexpr unsigned kShiftLevelChangeCost = 3;

Reason ConnectionLost() {
  return BRELLIX_REASON("brellix::Reason", "Wayland コンポジターとの接続が切れたため、キーを送れません。");
}
Reason NoAnswer() {
  return BRELLIX_REASON("brellix::Reason",
                        "Wayland コンポジターが応答しないため、キーを送れません (送ったキーの一部が後から届くことがあります)。");
}

// ---- RAII wrappers for the virtual-keyboard objects -----------------------------

using namespace wayland_handles;

struct ManagerFree {
  void operator()(zwp_virtual_keyboard_manager_v1* manager) const {
    zwp_virtual_keyboard_manager_v1_destroy(manager);
  }
};
struct KeyboardFree {
  void operator()(zwp_virtual_keyboard_v1* keyboard) const { zwp_virtual_keyboard_v1_destroy(keyboard); }
};

using ManagerPtr = std::unique_ptr<zwp_virtual_keyboard_manager_v1, ManagerFree>;
using KeyboardPtr = std::unique_ptr<zwp_virtual_keyboard_v1, KeyboardFree>;

// ---- What a stroke becomes ---------------------------------------------------

std::vector<std::uint32_t> TextKeycodes() {
  std::vector<std::uint32_t> codes;
  for (const auto& [first, last] : kTextEvdevRanges) {
    for (std::uint32_t code = first; code <= last; ++code) codes.push_back(code + kEvdevOffset);
  }
  return codes;
}

// The XKB keycode of the named key whose keysym this is; nothing for any other keysym.
std::optional<std::uint32_t> NamedKeycode(xkb_keysym_t keysym) {
  for (std::size_t i = 0; i < kNamedKeyEvdevCodes.size(); ++i) {
    if (NamedKeyKeysym(static_cast<NamedKey>(i)) == keysym) return kNamedKeyEvdevCodes[i] + kEvdevOffset;
  }
  return std::nullopt;
}

std::string KeysymName(xkb_keysym_t keysym) {
  char name[64] = {};
  xkb_keysym_get_name(keysym, name, sizeof name);
  return name;
}

// A keymap with the given keys. The modifier keys carry no actions: the
// modifier state is set explicitly.
std::string MakeKeymapText(const std::vector<VirtualKey>& keys) {
  std::string keycodes = "  <LFSH> = " + std::to_string(kShiftKeycode) + ";\n  <LCTL> = " +
                         std::to_string(kCtrlKeycode) + ";\n  <LALT> = " + std::to_string(kAltKeycode) + ";\n";
  std::string symbols;
  for (const VirtualKey& key : keys) {
    const std::string name = "K" + std::to_string(key.keycode);
    keycodes += "  <" + name + "> = " + std::to_string(key.keycode) + ";\n";
    const xkb_keysym_t shifted = key.shiftedKeysym != 0 ? key.shiftedKeysym : xkb_keysym_to_upper(key.keysym);
    symbols += "  key <" + name + "> { type = \"TWO_LEVEL\", [ " + KeysymName(key.keysym) + ", " +
               KeysymName(shifted) + " ] };\n";
  }
  return "xkb_keymap {\n"
         "xkb_keycodes \"brellix\" {\n  minimum = 8;\n  maximum = 255;\n" + keycodes + "};\n"
         "xkb_types \"brellix\" {\n"
         "  type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; };\n"
         "  type \"TWO_LEVEL\" { modifiers = Shift; map[Shift] = Level2;\n"
         "    level_name[Level1] = \"Base\"; level_name[Level2] = \"Shift\"; };\n"
         "};\n"
         "xkb_compatibility \"brellix\" { };\n"
         "xkb_symbols \"brellix\" {\n"
         "  key <LFSH> { type = \"ONE_LEVEL\", [ Shift_L ] };\n"
         "  key <LCTL> { type = \"ONE_LEVEL\", [ Control_L ] };\n"
         "  key <LALT> { type = \"ONE_LEVEL\", [ Alt_L ] };\n"
         "  modifier_map Shift { <LFSH> };\n"
         "  modifier_map Control { <LCTL> };\n"
         "  modifier_map Mod1 { <LALT> };\n" +
         symbols + "};\n};\n";
}

}  // namespace

std::vector<KeymapPart> SplitIntoKeymaps(const std::vector<PlannedKey>& keys) {
  static const std::vector<std::uint32_t> textKeycodes = TextKeycodes();
  // Characters that may share a key: no case, and never typed with a modifier
  // in this send (a modifier around a shared key could pick its other level).
  std::set<std::uint32_t> ownKey;
  for (const PlannedKey& key : keys) {
    const xkb_keysym_t keysym = PlannedKeysym(key);
    const bool cased = xkb_keysym_to_upper(keysym) != keysym || xkb_keysym_to_lower(keysym) != keysym;
    if (cased || key.modifiers != kNoModifier) ownKey.insert(keysym);
  }
  std::vector<KeymapPart> parts;
  std::size_t usedText = textKeycodes.size();  // a first part is begun at the first key
  std::size_t freeShiftLevel = 0;              // the part's keys from here on may take a second character
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const xkb_keysym_t keysym = PlannedKeysym(keys[i]);
    const std::optional<std::uint32_t> named = NamedKeycode(keysym);
    const bool shares = !named && !ownKey.contains(keysym);
    // The key and level this keysym is on in the part, if it is.
    const auto find = [&](const KeymapPart& part) -> std::optional<std::pair<std::size_t, bool>> {
      for (std::size_t k = 0; k < part.keys.size(); ++k) {
        if (part.keys[k].keysym == keysym) return std::pair{k, false};
        if (part.keys[k].shiftedKeysym == keysym) return std::pair{k, true};
      }
      return std::nullopt;
    };
    // A key that can take this character on its Shift level, once every code has a key.
    const auto sharedKey = [&](KeymapPart& part) -> std::optional<std::size_t> {
      if (!shares || usedText < textKeycodes.size()) return std::nullopt;
      for (; freeShiftLevel < part.keys.size(); ++freeShiftLevel) {
        const VirtualKey& key = part.keys[freeShiftLevel];
        if (key.shiftedKeysym == 0 && !NamedKeycode(key.keysym) && !ownKey.contains(key.keysym)) return freeShiftLevel;
      }
      return std::nullopt;
    };
    if (parts.empty() ||
        (!find(parts.back()) && !named && usedText == textKeycodes.size() && !sharedKey(parts.back()))) {
      parts.push_back(KeymapPart{i, i, {}, {}, {}});
      usedText = 0;
      freeShiftLevel = 0;
    }
    KeymapPart& part = parts.back();
    std::optional<std::pair<std::size_t, bool>> found = find(part);
    if (!found) {
      if (const std::optional<std::size_t> shared = sharedKey(part)) {
        part.keys[*shared].shiftedKeysym = keysym;
        found = std::pair{*shared, true};
      } else {
        part.keys.push_back({keysym, named ? *named : textKeycodes[usedText++], 0});
        found = std::pair{part.keys.size() - 1, false};
      }
    }
    part.keycodes.push_back(part.keys[found->first].keycode);
    part.shifted.push_back(found->second);
    part.end = i + 1;
  }
  return parts;
}

struct VirtualKeyboardSender::Impl final : KeyTyper {
  DisplayPtr display;
  RegistryPtr registry;
  SeatPtr seat;
  ManagerPtr manager;
  KeyboardPtr keyboard;
  ContextPtr context{xkb_context_new(
      static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES))};
  std::string uploadedKeymap;  // the keymap the compositor has now; empty before the first
  SystemClock clock;           // the keys' time stamps, and the pace
  SystemPause pause;
  SendDriver driver{clock, pause};
  KeyPace pace;
  // Modifier masks of the keymaps we make, and the mask set now.
  std::uint32_t shiftMask = 0;
  std::uint32_t ctrlMask = 0;
  std::uint32_t altMask = 0;
  std::uint32_t modifiersSet = 0;
  bool shiftLevel = false;  // the keys go on their Shift level (modifiersSet is then empty)
  // The send under way: its keymaps, the part being typed.
  std::vector<KeymapPart> parts;
  std::vector<std::string> keymaps;
  std::size_t part = 0;
  // The keys that may go now without waiting (in kCreditPerKey), as of the
  // time it was reckoned.
  std::uint64_t credit = 0;
  std::uint32_t creditTime = 0;
  // Keys and bytes written since the last flush.
  unsigned unflushedKeys = 0;
  std::size_t unflushedBytes = 0;

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    auto* self = static_cast<Impl*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
      self->seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !self->manager) {
      self->manager.reset(static_cast<zwp_virtual_keyboard_manager_v1*>(
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1)));
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

  // Why a wait on the compositor failed.
  Reason Unanswered() const {
    return wl_display_get_error(display.get()) != 0 ? ConnectionLost() : NoAnswer();
  }

  // The keymap text for these keys, once xkbcommon has compiled it; the
  // modifier masks are read from it (they are the same in every keymap we make).
  std::optional<std::string> PrepareKeymap(const std::vector<VirtualKey>& keys) {
    std::string text = MakeKeymapText(keys);
    KeymapPtr keymap(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    shiftMask = 1U << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
    ctrlMask = 1U << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CTRL);
    altMask = 1U << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_ALT);
    return text;
  }

  // Gives the compositor the keymap, unless it has it already.
  bool UploadKeymap(const std::string& text) {
    if (text == uploadedKeymap) return true;
    const std::size_t size = text.size() + 1;  // the compositor reads a terminated string
    Descriptor fd(::memfd_create("brellix-keymap", MFD_CLOEXEC));
    if (!fd.valid() || ::write(fd.get(), text.c_str(), size) != static_cast<ssize_t>(size)) return false;
    zwp_virtual_keyboard_v1_keymap(keyboard.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd.get(),
                                   static_cast<std::uint32_t>(size));
    SetModifiers(0);
    modifiersSet = 0;
    shiftLevel = false;
    uploadedKeymap = text;
    return true;
  }

  // Types the keys that follow on their Shift level, or not. The level is set
  // by the Shift modifier alone, with no press of a Shift key: the client picks
  // the level by the modifiers, and no Shift key reaches it as a key of its
  // own. It stays between keys on that level, and is cleared before any other
  // key, any stroke's modifier and the end of the send.
  void SetShiftLevel(bool on) {
    if (shiftLevel == on) return;
    shiftLevel = on;
    SetModifiers(on ? shiftMask : 0);
  }

  void SetModifiers(std::uint32_t mask) {
    zwp_virtual_keyboard_v1_modifiers(keyboard.get(), mask, 0, 0, 0);
    unflushedBytes += kModifiersRequestBytes;
  }

  void KeyEvent(std::uint32_t keycode, bool down) {
    zwp_virtual_keyboard_v1_key(keyboard.get(), clock.TickCount(), keycode - kEvdevOffset,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    unflushedBytes += kKeyRequestBytes;
  }

  // Writes out what is written so far, within the compositor's deadline.
  bool Flush() {
    unflushedKeys = 0;
    unflushedBytes = 0;
    return FlushWithin(display.get());
  }

  // Adds the credit the time since it was last reckoned has brought, up to `cap`.
  void ReckonCredit(std::uint64_t cap) {
    const std::uint32_t now = clock.TickCount();
    credit = std::min<std::uint64_t>(credit + std::uint64_t{now - creditTime} * pace.keysPerSecond, cap);
    creditTime = now;
  }

  // Holds the send to its pace: a key goes when there is credit for its cost,
  // which grows by the pace, up to the allowance. A key that must wait first
  // writes out the keys before it, and waits until a whole batch may go, so
  // that the keys reach the compositor, and the client, in few large writes.
  Reason KeepPace(unsigned cost) {
    if (pace.keysPerSecond == 0) return {};
    const std::uint64_t need = std::uint64_t{cost} * kCreditPerKey;
    const std::uint64_t batch = std::max<std::uint64_t>(std::min(pace.batch, pace.allowance), cost) * kCreditPerKey;
    const std::uint64_t cap = std::max<std::uint64_t>(std::uint64_t{pace.allowance} * kCreditPerKey, batch);
    ReckonCredit(cap);
    if (credit < need) {
      if (!Flush()) return Unanswered();
      while (credit < batch) {
        pause.Sleep(kPaceStep);
        ReckonCredit(cap);
      }
    }
    credit -= need;
    return {};
  }

  // The mask key on the keymap the compositor has (one of modifiers alone
  // before the first send), sent without waiting for the compositor.
  void TypeMask() {
    if (wl_display_get_error(display.get()) != 0) return;
    if (uploadedKeymap.empty()) {
      const std::optional<std::string> keymap = PrepareKeymap({});
      if (!keymap || !UploadKeymap(*keymap)) return;
    }
    KeyEvent(kMaskKeycode, true);
    KeyEvent(kMaskKeycode, false);
    FlushWithin(display.get());
  }

  // ---- The typer: keys of a keymap of our own ----

  Reason Begin(const std::vector<PlannedKey>& keys, const std::vector<KeyStroke>&) override {
    if (wl_display_get_error(display.get()) != 0) return ConnectionLost();
    // Every keymap is made before the first key, so a send fails whole or types whole.
    parts = SplitIntoKeymaps(keys);
    keymaps.clear();
    for (const KeymapPart& each : parts) {
      std::optional<std::string> keymap = PrepareKeymap(each.keys);
      if (!keymap) return BRELLIX_REASON("brellix::Reason", "送る文字のキー配列を作れません。");
      keymaps.push_back(std::move(*keymap));
    }
    part = 0;
    return {};
  }
  Reason Ready(std::size_t index) override {
    while (parts[part].end <= index) ++part;
    // A part's keymap can only change at its first key.
    if (index != parts[part].begin) return {};
    if (!UploadKeymap(keymaps[part])) return BRELLIX_REASON("brellix::Reason", "キー配列をコンポジターに渡せません。");
    return {};
  }
  bool UserModifierHeld() override { return false; }  // the keyboard's modifiers are its own
  Reason Modifier(ModifierBits modifier, bool down) override {
    SetShiftLevel(false);
    const std::uint32_t keycode = ForModifier<std::uint32_t>(modifier, kAltKeycode, kCtrlKeycode, kShiftKeycode);
    const std::uint32_t mask = ForModifier<std::uint32_t>(modifier, altMask, ctrlMask, shiftMask);
    KeyEvent(keycode, down);
    modifiersSet = down ? modifiersSet | mask : modifiersSet & ~mask;
    SetModifiers(modifiersSet);
    return {};
  }
  Reason Key(std::size_t index, std::uint8_t) override {
    const std::size_t at = index - parts[part].begin;
    const std::uint32_t keycode = parts[part].keycodes[at];
    const bool shifted = parts[part].shifted[at];
    if (Reason late = KeepPace(shifted != shiftLevel ? kShiftLevelChangeCost : 1); !late.empty()) return late;
    SetShiftLevel(shifted);
    KeyEvent(keycode, true);
    KeyEvent(keycode, false);
    // The keys go out a batch at a time, and before they could fill libwayland's buffer.
    if (++unflushedKeys >= std::max(pace.batch, 1U) || unflushedBytes >= kFlushBytes) {
      if (!Flush()) return Unanswered();
    }
    return {};
  }
  void KeyDone() override {}
  Reason End() override {
    SetShiftLevel(false);
    unflushedKeys = 0;
    unflushedBytes = 0;
    if (!RoundTripWithin(display.get())) return Unanswered();
    return {};
  }
};

VirtualKeyboardSender::VirtualKeyboardSender(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VirtualKeyboardSender::~VirtualKeyboardSender() {
  if (impl_->keyboard) {
    impl_->keyboard.reset();
    FlushWithin(impl_->display.get());
  }
}

VirtualKeyboardSender::OpenResult VirtualKeyboardSender::Open(const std::string& displayName, KeyPace pace) {
  auto impl = std::make_unique<Impl>();
  impl->pace = pace;
  impl->credit = std::uint64_t{pace.allowance} * kCreditPerKey;
  impl->creditTime = impl->clock.TickCount();
  impl->display.reset(wl_display_connect(displayName.empty() ? nullptr : displayName.c_str()));
  if (!impl->display) {
    const char* shown = displayName.empty() ? std::getenv("WAYLAND_DISPLAY") : displayName.c_str();
    return {nullptr, BRELLIX_REASON("brellix::Reason", "Wayland のディスプレイ (%1) に接続できません。")
                         .With(std::string(shown != nullptr ? shown : "wayland-0"))};
  }
  if (!impl->context) return {nullptr, BRELLIX_REASON("brellix::Reason", "キー配列の仕組み (xkbcommon) を使えません。")};
  impl->registry.reset(wl_display_get_registry(impl->display.get()));
  wl_registry_add_listener(impl->registry.get(), &Impl::kRegistryListener, impl.get());
  if (!RoundTripWithin(impl->display.get())) return {nullptr, impl->Unanswered()};
  if (!impl->manager) {
    return {nullptr, BRELLIX_REASON("brellix::Reason",
                                    "この Wayland コンポジターは仮想キーボード (zwp_virtual_keyboard_manager_v1) を"
                                    "提供していないため、キーを送れません。")};
  }
  if (!impl->seat) return {nullptr, BRELLIX_REASON("brellix::Reason", "Wayland のシート (wl_seat) がないため、キーを送れません。")};
  impl->keyboard.reset(
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(impl->manager.get(), impl->seat.get()));
  if (!RoundTripWithin(impl->display.get())) {
    return {nullptr, BRELLIX_REASON("brellix::Reason", "Wayland コンポジターが仮想キーボードを作らせないため、キーを送れません。")};
  }
  std::this_thread::sleep_for(kNewKeyboardSettle);
  return {std::unique_ptr<VirtualKeyboardSender>(new VirtualKeyboardSender(std::move(impl))), {}};
}

KeyTyper& VirtualKeyboardSender::Typer() { return *impl_; }

SendResult VirtualKeyboardSender::Send(const std::vector<KeyStroke>& strokes) {
  return impl_->driver.Send(*impl_, strokes);
}

void VirtualKeyboardSender::MaskModifierPress() { impl_->TypeMask(); }

}  // namespace brellix
