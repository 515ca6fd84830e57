#pragma once
// The pieces an X11Session is made of, each built on a display the session owns.
// Only a forward declaration of Xlib's display type appears here, never Xlib itself.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/key_sender.h"
#include "platform/key_typer.h"
#include "platform/key_state.h"

struct _XDisplay;

namespace brellix::x11 {

// Watches the display's event queue for changes of the keyboard or pointer
// mapping. The sampler and the sender share one connection, so one of these
// reads the queue for both, and each compares the generation it last saw.
class MappingWatch {
 public:
  explicit MappingWatch(_XDisplay* display);
  ~MappingWatch();
  MappingWatch(const MappingWatch&) = delete;
  MappingWatch& operator=(const MappingWatch&) = delete;

  // Reads the events already received (no round trip) and returns how many
  // keymap or pointer-map changes have been seen so far.
  std::uint64_t Generation();
  // How many changes of key symbols, the program's own announced ones included,
  // the events read so far told (read by Generation, so no event is read here).
  std::uint64_t SymbolChanges() const;
  // Reads the events already received (no round trip) and returns how many
  // changes of the modifiers that held keys give (Shift, Ctrl, Alt... down
  // or up, on any device, the program's own keys too) have been seen so far.
  std::uint64_t HeldModifierChanges();
  // The same over the events that came before the last reply alone (those
  // Xlib has already read), so that a change the server made after it is
  // not counted with it.
  std::uint64_t HeldModifierChangesBeforeReply();
  // Whether the server has the XKB extension (its keymap notices come only then).
  bool HasXkb() const;
  // Announces a key-symbol change this program is about to make itself, over
  // the keycodes first .. first + count - 1, so that its notice is not counted.
  void ExpectOwnSymbolChange(int first, int count);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A sampler that reads the physical keys bound to Shift and Control in the live
// keymap, and the physical left button whatever the button map.
std::unique_ptr<KeyStateSampler> MakeKeyMapSampler(_XDisplay* display, MappingWatch& watch);

// How long characters may stay on spare keycodes unused while keying goes on.
inline constexpr std::chrono::milliseconds kSpareIdleLimit{30000};

// A fault the sender's writes of spare keycodes meet, for the tests of that
// path: none; no room made for the keysyms (as when allocation fails); the
// server refusing the keyboard-mapping change.
enum class SpareWriteFault { NoFault, NoRoom, Refused };

// A sender that types through XTest on the layout active at each send.
std::unique_ptr<KeySender> MakeXTestKeySender(_XDisplay* display, MappingWatch& watch,
                                              std::chrono::milliseconds spareIdleLimit = kSpareIdleLimit,
                                              SpareWriteFault fault = SpareWriteFault::NoFault);
// The typer under a sender MakeXTestKeySender made.
KeyTyper& XTestTyperOf(KeySender& sender);

}  // namespace brellix::x11
