#pragma once
// Passing notes on a compositor that offers the layer shell (sway and the
// other wlroots desktops, KDE Plasma): the note is a layer surface in the top
// right corner of the output, above the windows, that never takes the
// keyboard focus and lets the pointer through. A window would not do on a
// tiling desktop: sway gives every new window a tile or the focus, and the
// user's application must keep the focus while the program types into it.

#include <memory>
#include <string>

#include "platform/passing_messages.h"

namespace brellix {

// On a connection of its own to the named display, or to $WAYLAND_DISPLAY when
// the name is empty; null when the display cannot be reached or has no layer
// shell (GNOME), where the note's own window is shown instead.
std::unique_ptr<PassingNoteDesktop> OpenLayerShellNotes(const std::string& displayName = {});

}  // namespace brellix
