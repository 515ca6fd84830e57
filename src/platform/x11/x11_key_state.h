#pragma once
// The X11 key-state sampler, and what its tests may ask of it beyond a sample.
// Only a forward declaration of Xlib's display type appears here, never Xlib itself.

#include <cstdint>
#include <memory>

#include "platform/key_state.h"

struct _XDisplay;

namespace brellix::x11 {

class MappingWatch;

class X11KeyStateSampler : public KeyStateSampler {
 public:
  // Whether the state is kept from the server's input events (XInput 2.1 or
  // later); otherwise every sample queries the server. Known from the first sample on.
  virtual bool FollowsEvents() const = 0;
  // How many times the state has been read afresh from the server while it
  // follows events: at each start of sampling and whenever it may have been lost.
  virtual std::uint64_t Resyncs() const = 0;
};

// Whether the sampler may follow the server's events, or is to query at every
// sample as it does where the server cannot give them.
enum class EventFollowing { WhereTheServerCan, Never };

// Selects on the display's root window the raw input events the sampler
// follows (keys and buttons through the master devices, and changes of the
// device hierarchy), or deselects them; the request is not flushed.
void SelectSourceEvents(_XDisplay* display, bool on);

// The sampler on the display: the keys bound to Shift and Control in the live
// keymap, each side told by its symbol, and the physical left button. It follows the server's raw input events
// on a connection of its own, opened at the first sample.
std::unique_ptr<X11KeyStateSampler> MakeX11KeyStateSampler(
    _XDisplay* display, MappingWatch& watch, EventFollowing following = EventFollowing::WhereTheServerCan);

}  // namespace brellix::x11
