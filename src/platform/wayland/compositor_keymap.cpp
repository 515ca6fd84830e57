// The seat's keymap as a plain client gets it: bind wl_seat, ask for its
// keyboard, read the keymap the compositor sends with it (and again whenever
// it changes), and keep the keysyms it types.
#include "platform/wayland/compositor_keymap.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/descriptor.h"
#include "platform/wayland/wayland_handles.h"
#include "platform/wayland/wayland_round_trip.h"

namespace brellix {
namespace {

Reason NoKeymap() {
  return BRELLIX_REASON("brellix::Reason",
                        "デスクトップ (Wayland コンポジター) のキー配列を読めないため、入力できる文字を確かめられません。");
}

using namespace wayland_handles;

struct KeyboardFree {
  void operator()(wl_keyboard* keyboard) const { wl_keyboard_destroy(keyboard); }
};

// A read-only mapping of the keymap the compositor passes as a file.
class Mapping {
 public:
  // A failed mmap returns MAP_FAILED, not null, so data_ is set only on success. A size of 0 fails
  // as well, and Text then gives an empty string.
  Mapping(int fd, std::size_t size) : size_(size) {
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at != MAP_FAILED) data_ = static_cast<const char*>(at);
  }
  ~Mapping() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }
  // A copy would unmap the same pages twice.
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  // The text up to its terminating NUL (the size counts it).
  std::string Text() const {
    if (data_ == nullptr) return {};
    return std::string(data_, strnlen(data_, size_));
  }

 private:
  const char* data_ = nullptr;
  std::size_t size_;
};

}  // namespace

// Collects the keysyms on each key's first layout, from level fromLevel up. For a key with a on
// level 0 and A on level 1, fromLevel 0 gives both and 1 gives A alone. The set is empty when the
// text does not compile.
std::set<std::uint32_t> KeymapKeysyms(const std::string& keymapText, unsigned fromLevel) {
  std::set<std::uint32_t> keysyms;
  ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return keysyms;
  KeymapPtr keymap(xkb_keymap_new_from_string(
      context.get(), keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return keysyms;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap.get()); code <= xkb_keymap_max_keycode(keymap.get());
       ++code) {
    // A keycode the keymap does not use has no levels, so gaps in the range add nothing.
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap.get(), code, 0);
    for (xkb_level_index_t level = fromLevel; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), code, 0, level, &syms);
      for (int i = 0; i < count; ++i) keysyms.insert(syms[i]);
    }
  }
  return keysyms;
}

// The listeners hold this object's address as their data, so it has to stay at one place on the
// heap while they can be called. Members are destroyed in reverse order, so the keyboard, seat and
// registry go before the display they belong to: keep the order when adding one.
struct CompositorKeymap::Impl {
  DisplayPtr display;
  RegistryPtr registry;
  SeatPtr seat;
  std::unique_ptr<wl_keyboard, KeyboardFree> keyboard;
  std::set<std::uint32_t> keysyms;
  std::set<std::uint32_t> upperLevelKeysyms;  // reached with a modifier
  bool keymapReceived = false;

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    auto* self = static_cast<Impl*>(data);
    // Only the first seat announced is bound; later ones are passed over.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
      self->seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
      // Set in the same callback as the bind, so the listener is in place before the seat's
      // capabilities event is dispatched.
      wl_seat_add_listener(self->seat.get(), &kSeatListener, self);
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

  static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* self = static_cast<Impl*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && !self->keyboard) {
      self->keyboard.reset(wl_seat_get_keyboard(seat));
      wl_keyboard_add_listener(self->keyboard.get(), &kKeyboardListener, self);
    }
  }
  static void SeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeatListener = {&Capabilities, &SeatName};

  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* self = static_cast<Impl*>(data);
    // Taken over before the format check, so the early return gives up the descriptor too.
    Descriptor owned(fd);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) return;
    // The mapping lasts only to the end of this statement; Text has copied the characters by then.
    const std::string text = Mapping(owned.get(), size).Text();
    self->keysyms = KeymapKeysyms(text);
    self->upperLevelKeysyms = KeymapKeysyms(text, 1);
    // A keymap that yields no keysyms clears the flag again, so Refresh then reports a failure
    // even if an earlier keymap was read.
    self->keymapReceived = !self->keysyms.empty();
  }
  static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
  static void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
  static constexpr wl_keyboard_listener kKeyboardListener = {&Keymap, &Enter, &Leave, &Key, &Modifiers,
                                                             &RepeatInfo};
};

CompositorKeymap::CompositorKeymap(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CompositorKeymap::~CompositorKeymap() = default;

// The globals, then the seat's capabilities, then the keyboard's keymap.
bool CompositorKeymap::AwaitKeymap() {
  // Each round lets a callback make the request that the next round answers: Global binds the
  // seat, Capabilities asks for the keyboard, Keymap reads the text. True means only that the
  // round trips went through; keymapReceived tells whether a keymap came.
  for (int round = 0; round < 3 && !impl_->keymapReceived; ++round) {
    if (!RoundTripWithin(impl_->display.get())) return false;
  }
  return true;
}

CompositorKeymap::OpenResult CompositorKeymap::Open(const std::string& displayName) {
  auto impl = std::make_unique<Impl>();
  // A null name leaves the choice to libwayland, which looks at WAYLAND_DISPLAY.
  impl->display.reset(wl_display_connect(displayName.empty() ? nullptr : displayName.c_str()));
  if (!impl->display) return {nullptr, NoKeymap()};
  impl->registry.reset(wl_display_get_registry(impl->display.get()));
  auto keymap = std::unique_ptr<CompositorKeymap>(new CompositorKeymap(std::move(impl)));
  // The local impl is empty after the move, so the listener's data is taken from keymap; the Impl
  // itself has not changed its address.
  wl_registry_add_listener(keymap->impl_->registry.get(), &Impl::kRegistryListener, keymap->impl_.get());
  // A seat with no keyboard (a desktop keyed by mouse or switch alone) sends no
  // keymap until a keyboard of the portal's own joins it; Refresh takes it in then.
  if (!keymap->AwaitKeymap()) return {nullptr, NoKeymap()};
  return {std::move(keymap), {}};
}

Reason CompositorKeymap::Refresh() {
  // The first round trip takes in a keymap sent since the last call. AwaitKeymap adds rounds only
  // while none has been received, as when a keyboard has just joined the seat.
  if (!RoundTripWithin(impl_->display.get()) || !AwaitKeymap() || !impl_->keymapReceived) return NoKeymap();
  return {};
}

bool CompositorKeymap::Holds(std::uint32_t keysym) const { return impl_->keysyms.count(keysym) != 0; }

// Also true for a keysym that another key has on level 0, as the set records what lies above that
// level whatever else types it.
bool CompositorKeymap::OnUpperLevel(std::uint32_t keysym) const {
  return impl_->upperLevelKeysyms.count(keysym) != 0;
}

}  // namespace brellix
