// Keymap and pointer-map changes, read from the event queue the sampler and the
// sender share. The keymap changes this program makes itself (loading spare
// keycodes) are announced beforehand and not counted, so a send of characters
// already on spares does not make anyone read the keymap again.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/x11/x11_parts.h"

namespace brellix::x11 {
namespace {

// The last own changes, recognised by their key range; older ones are forgotten.
// A change may be told twice (an XKB notice and a core one), so a range is not
// forgotten when its notice comes.
constexpr std::size_t kOwnChangesKept = 16;

}  // namespace

struct MappingWatch::Impl {
  Display* display = nullptr;
  int xkbEventBase = -1;
  std::uint64_t generation = 0;
  std::uint64_t symbolChanges = 0;
  std::uint64_t heldModifierChanges = 0;
  std::deque<std::pair<int, int>> ownChanges;  // first keycode, count

  // True when the range is one announced as our own.
  bool IsOwn(int first, int count) const {
    return std::find(ownChanges.begin(), ownChanges.end(), std::pair{first, count}) != ownChanges.end();
  }

  // Takes in the events XEventsQueued finds in the given mode.
  void ReadQueued(int mode) {
    while (XEventsQueued(display, mode) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      Consider(event);
    }
  }

  void Consider(const XEvent& event) {
    if (xkbEventBase >= 0 && event.type == xkbEventBase) {
      const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
      if (xkb.any.xkb_type == XkbStateNotify) {
        if ((xkb.state.changed & XkbModifierBaseMask) != 0) ++heldModifierChanges;
        return;
      }
      if (xkb.any.xkb_type == XkbMapNotify || xkb.any.xkb_type == XkbNewKeyboardNotify) ++symbolChanges;
      if (xkb.any.xkb_type == XkbMapNotify && (xkb.map.changed & XkbKeySymsMask) != 0 &&
          IsOwn(xkb.map.first_key_sym, xkb.map.num_key_syms)) {
        return;
      }
      if (xkb.any.xkb_type == XkbMapNotify || xkb.any.xkb_type == XkbNewKeyboardNotify) ++generation;
      return;
    }
    if (event.type == MappingNotify) {
      const XMappingEvent& mapping = event.xmapping;
      if (mapping.request == MappingKeyboard) ++symbolChanges;
      // The core notice of our own change may come beside the XKB one.
      if (mapping.request == MappingKeyboard && IsOwn(mapping.first_keycode, mapping.count)) return;
      ++generation;
    }
  }
};

MappingWatch::MappingWatch(Display* display) : impl_(std::make_unique<Impl>()) {
  impl_->display = display;
  int opcode = 0, error = 0;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  int eventBase = -1;
  if (XkbQueryExtension(display, &opcode, &eventBase, &error, &major, &minor) == True) {
    impl_->xkbEventBase = eventBase;
    // A layout switch (setxkbmap) or a remap by anyone; the pointer map comes as
    // a core MappingNotify, which every client gets.
    XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    // A modifier key pressed or let go, on any device; not latches, locks or groups.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierBaseMask, XkbModifierBaseMask);
  }
}

MappingWatch::~MappingWatch() = default;

bool MappingWatch::HasXkb() const { return impl_->xkbEventBase >= 0; }

std::uint64_t MappingWatch::Generation() {
  // What has arrived on the socket, without waiting and without a round trip.
  impl_->ReadQueued(QueuedAfterReading);
  return impl_->generation;
}

std::uint64_t MappingWatch::SymbolChanges() const { return impl_->symbolChanges; }

std::uint64_t MappingWatch::HeldModifierChanges() {
  Generation();
  return impl_->heldModifierChanges;
}

std::uint64_t MappingWatch::HeldModifierChangesBeforeReply() {
  // What Xlib has read while waiting for the reply; nothing more from the socket.
  impl_->ReadQueued(QueuedAlready);
  return impl_->heldModifierChanges;
}

void MappingWatch::ExpectOwnSymbolChange(int first, int count) {
  // Notices of changes made before this one have been read first.
  Generation();
  if (impl_->IsOwn(first, count)) return;
  impl_->ownChanges.emplace_back(first, count);
  while (impl_->ownChanges.size() > kOwnChangesKept) impl_->ownChanges.pop_front();
}

}  // namespace brellix::x11
