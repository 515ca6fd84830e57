// Types key strokes through a virtual keyboard of our own on the compositor's seat.
//
// Every send brings its own keymap: one key per distinct character of the send
// (the character on the first level, its capital on the Shift level), plus
// Shift, Ctrl and Alt keys. The compositor hands a new keymap to the focused
// client before the keys that follow it, in order, so any Unicode character
// types and no key is ever remapped under a client still reading the last one.
// A send with more distinct characters than one keymap has keys for is typed in
// parts, each with its keymap.
//
// The virtual keyboard has a modifier state of its own, which the compositor
// reports to the client while the keyboard types: the Shift or Ctrl the user
// holds on a real keyboard does not reach the typed text. Modifiers are set
// explicitly around each stroke and cleared after it, and every key pressed is
// released before the next, so no key is left down.
//
// Send returns after wl_display_roundtrip: the compositor has processed every
// request, and has queued the key events to the focused client, in order.
#include "platform/wayland/virtual_keyboard_sender.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/posix/descriptor.h"
#include "platform/posix/system_clock.h"
#include "platform/wayland/stroke_keysyms.h"
#include "platform/wayland/wayland_handles.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace brellix {
namespace {

// Keycodes of the keymaps we make (XKB numbering: the evdev code plus 8). The
// modifier keys sit where a PC keyboard has them; characters take every other
// code a client of the X protocol (Xwayland) can still receive.
constexpr std::uint32_t kShiftKeycode = 50;
constexpr std::uint32_t kCtrlKeycode = 37;
constexpr std::uint32_t kAltKeycode = 64;
constexpr std::uint32_t kFirstKeycode = 9;
constexpr std::uint32_t kLastKeycode = 255;
constexpr std::uint32_t kEvdevOffset = 8;
// How long a send waits for the compositor to take more requests when the
// connection's buffer is full.
constexpr int kFlushTimeoutMs = 2000;
// How long a new keyboard is left alone before its first keys. On a seat that
// had no keyboard (a user keying with the mouse or a switch alone) the focused
// client binds one only when ours appears, and keys sent before it has are lost.
constexpr std::chrono::milliseconds kNewKeyboardSettle{250};

constexpr const char* kConnectionLost = "Wayland コンポジターとの接続が切れたため、キーを送れません。";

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

std::vector<std::uint32_t> CharacterKeycodes() {
  std::vector<std::uint32_t> codes;
  for (std::uint32_t code = kFirstKeycode; code <= kLastKeycode; ++code) {
    if (code != kShiftKeycode && code != kCtrlKeycode && code != kAltKeycode) codes.push_back(code);
  }
  return codes;
}

std::string KeysymName(xkb_keysym_t keysym) {
  char name[64] = {};
  xkb_keysym_get_name(keysym, name, sizeof name);
  return name;
}

// A keymap with a key for each keysym, in order, on the given keycodes. The
// modifier keys carry no actions: the modifier state is set explicitly.
std::string MakeKeymapText(const std::vector<xkb_keysym_t>& keysyms, const std::vector<std::uint32_t>& codes) {
  std::string keycodes = "  <LFSH> = 50;\n  <LCTL> = 37;\n  <LALT> = 64;\n";
  std::string symbols;
  for (std::size_t i = 0; i < keysyms.size(); ++i) {
    const std::string name = "K" + std::to_string(codes[i]);
    keycodes += "  <" + name + "> = " + std::to_string(codes[i]) + ";\n";
    symbols += "  key <" + name + "> { type = \"TWO_LEVEL\", [ " + KeysymName(keysyms[i]) + ", " +
               KeysymName(xkb_keysym_to_upper(keysyms[i])) + " ] };\n";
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

SendResult Fail(std::string reason) { return SendResult{false, std::move(reason)}; }

}  // namespace

struct VirtualKeyboardSender::Impl {
  DisplayPtr display;
  RegistryPtr registry;
  SeatPtr seat;
  ManagerPtr manager;
  KeyboardPtr keyboard;
  ContextPtr context{xkb_context_new(
      static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES))};
  std::string uploadedKeymap;  // the keymap the compositor has now; empty before the first
  SystemClock clock;           // the keys' time stamps
  const std::vector<std::uint32_t> characterKeycodes = CharacterKeycodes();
  // Modifier masks of the keymaps we make.
  std::uint32_t shiftMask = 0;
  std::uint32_t ctrlMask = 0;
  std::uint32_t altMask = 0;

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

  // Writes out what is queued, waiting while the compositor's side is full.
  bool Flush() {
    while (wl_display_flush(display.get()) < 0) {
      if (errno != EAGAIN) return false;
      pollfd ready{wl_display_get_fd(display.get()), POLLOUT, 0};
      if (::poll(&ready, 1, kFlushTimeoutMs) <= 0) return false;
    }
    return true;
  }

  // The keymap text for these keysyms, once xkbcommon has compiled it; the
  // modifier masks are read from it (they are the same in every keymap we make).
  std::optional<std::string> PrepareKeymap(const std::vector<xkb_keysym_t>& keysyms) {
    std::string text = MakeKeymapText(keysyms, characterKeycodes);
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
    zwp_virtual_keyboard_v1_modifiers(keyboard.get(), 0, 0, 0, 0);
    uploadedKeymap = text;
    return true;
  }

  void Key(std::uint32_t keycode, bool down) {
    zwp_virtual_keyboard_v1_key(keyboard.get(), clock.TickCount(), keycode - kEvdevOffset,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  }

  // One stroke: its modifier keys down and set, the key down and up, the
  // modifiers cleared and their keys up again.
  void TypeStroke(const KeyPlan& plan, std::uint32_t keycode) {
    std::vector<std::uint32_t> modifierKeys;
    std::uint32_t mask = 0;
    if (plan.modifiers & kAltBit) {
      modifierKeys.push_back(kAltKeycode);
      mask |= altMask;
    }
    if (plan.modifiers & kCtrlBit) {
      modifierKeys.push_back(kCtrlKeycode);
      mask |= ctrlMask;
    }
    if (plan.modifiers & kShiftBit) {
      modifierKeys.push_back(kShiftKeycode);
      mask |= shiftMask;
    }
    for (std::uint32_t modifier : modifierKeys) Key(modifier, true);
    if (mask != 0) zwp_virtual_keyboard_v1_modifiers(keyboard.get(), mask, 0, 0, 0);
    Key(keycode, true);
    Key(keycode, false);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) Key(*it, false);
    if (mask != 0) zwp_virtual_keyboard_v1_modifiers(keyboard.get(), 0, 0, 0, 0);
  }
};

VirtualKeyboardSender::VirtualKeyboardSender(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VirtualKeyboardSender::~VirtualKeyboardSender() {
  if (impl_->keyboard) {
    impl_->keyboard.reset();
    wl_display_flush(impl_->display.get());
  }
}

VirtualKeyboardSender::OpenResult VirtualKeyboardSender::Open(const std::string& displayName) {
  auto impl = std::make_unique<Impl>();
  impl->display.reset(wl_display_connect(displayName.empty() ? nullptr : displayName.c_str()));
  if (!impl->display) {
    const char* shown = displayName.empty() ? std::getenv("WAYLAND_DISPLAY") : displayName.c_str();
    return {nullptr, std::string("Wayland のディスプレイ (") + (shown != nullptr ? shown : "wayland-0") +
                         ") に接続できません。"};
  }
  if (!impl->context) return {nullptr, "キー配列の仕組み (xkbcommon) を使えません。"};
  impl->registry.reset(wl_display_get_registry(impl->display.get()));
  wl_registry_add_listener(impl->registry.get(), &Impl::kRegistryListener, impl.get());
  if (wl_display_roundtrip(impl->display.get()) < 0) return {nullptr, kConnectionLost};
  if (!impl->manager) {
    return {nullptr,
            "この Wayland コンポジターは仮想キーボード (zwp_virtual_keyboard_manager_v1) を"
            "提供していないため、キーを送れません。"};
  }
  if (!impl->seat) return {nullptr, "Wayland のシート (wl_seat) がないため、キーを送れません。"};
  impl->keyboard.reset(
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(impl->manager.get(), impl->seat.get()));
  if (wl_display_roundtrip(impl->display.get()) < 0) {
    return {nullptr, "Wayland コンポジターが仮想キーボードを作らせないため、キーを送れません。"};
  }
  std::this_thread::sleep_for(kNewKeyboardSettle);
  return {std::unique_ptr<VirtualKeyboardSender>(new VirtualKeyboardSender(std::move(impl))), {}};
}

SendResult VirtualKeyboardSender::Send(const std::vector<KeyStroke>& strokes) {
  if (wl_display_get_error(impl_->display.get()) != 0) return Fail(kConnectionLost);

  // Every stroke is resolved before the first key goes down, so a stroke that
  // cannot be typed leaves the focused client untouched.
  const SendPlan planned = PlanSend(strokes);
  if (!planned.error.empty()) return Fail(planned.error);
  const std::vector<KeyPlan>& plans = planned.keys;

  // The strokes in parts, each the longest run whose distinct keysyms fit on
  // one keymap; every keymap is made before the first key, too.
  struct Part {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<xkb_keysym_t> keysyms;  // in keycode order
    std::string keymap;
  };
  std::vector<Part> parts;
  const std::size_t keysPerKeymap = impl_->characterKeycodes.size();
  for (std::size_t begin = 0; begin < plans.size();) {
    Part part;
    part.begin = begin;
    part.end = begin;
    for (; part.end < plans.size(); ++part.end) {
      const xkb_keysym_t keysym = plans[part.end].keysym;
      if (std::find(part.keysyms.begin(), part.keysyms.end(), keysym) != part.keysyms.end()) continue;
      if (part.keysyms.size() == keysPerKeymap) break;
      part.keysyms.push_back(keysym);
    }
    std::optional<std::string> keymap = impl_->PrepareKeymap(part.keysyms);
    if (!keymap) return Fail("送る文字のキー配列を作れません。");
    part.keymap = std::move(*keymap);
    begin = part.end;
    parts.push_back(std::move(part));
  }

  for (const Part& part : parts) {
    if (!impl_->UploadKeymap(part.keymap)) return Fail("キー配列をコンポジターに渡せません。");
    for (std::size_t i = part.begin; i < part.end; ++i) {
      const auto index = std::find(part.keysyms.begin(), part.keysyms.end(), plans[i].keysym) - part.keysyms.begin();
      impl_->TypeStroke(plans[i], impl_->characterKeycodes[static_cast<std::size_t>(index)]);
      if (!impl_->Flush()) return Fail(kConnectionLost);
    }
  }
  if (wl_display_roundtrip(impl_->display.get()) < 0) return Fail(kConnectionLost);
  return {};
}

}  // namespace brellix
