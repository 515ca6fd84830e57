#pragma once
// The pieces an X11Session is made of, each built on a display the session owns.
// Only a forward declaration of Xlib's display type appears here, never Xlib itself.

#include <memory>

#include "platform/key_sender.h"
#include "platform/key_state.h"

struct _XDisplay;

namespace brellix::x11 {

// A sampler that reads the pointer query's modifier and button mask.
std::unique_ptr<KeyStateSampler> MakePointerMaskSampler(_XDisplay* display);

// A sender that types through XTest on the layout active at each send.
std::unique_ptr<KeySender> MakeXTestKeySender(_XDisplay* display);

}  // namespace brellix::x11
