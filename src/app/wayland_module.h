#pragma once
// The entry of the Wayland module, which the program loads only in a Wayland
// session: Wayland's client library and the code that needs it stay out of an
// X11 session. The module is built into the program's own file, so the program
// stays one file that may be copied anywhere with its data beside it.

#include <span>

#include "app/desktop_platform.h"

namespace brellix {

// The module's bytes, a shared object, within the program.
std::span<const unsigned char> WaylandModuleImage();
// The name of the module's one exported object, a WaylandModule.
inline constexpr char kWaylandModuleEntry[] = "brellix_wayland_module";

struct WaylandModule {
  // Sees that the Wayland display answers and makes the platform for it.
  DesktopPlatform::OpenResult (*open)();
  // Raises the module's own end request, which its sends read; safe in a signal handler.
  void (*raiseEndRequest)() noexcept;
};

}  // namespace brellix
