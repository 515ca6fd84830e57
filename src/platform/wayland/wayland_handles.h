#pragma once
// Owning pointers for the core Wayland and xkbcommon objects the Wayland
// platform's sources use. Included only by those .cpp files.

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace brellix::wayland_handles {

struct DisplayClose {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryFree {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
struct SeatFree {
  void operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
};
struct CompositorFree {
  void operator()(wl_compositor* compositor) const { wl_compositor_destroy(compositor); }
};
struct ShmFree {
  void operator()(wl_shm* shm) const { wl_shm_destroy(shm); }
};
struct SurfaceFree {
  void operator()(wl_surface* surface) const { wl_surface_destroy(surface); }
};
struct BufferFree {
  void operator()(wl_buffer* buffer) const { wl_buffer_destroy(buffer); }
};
struct ContextFree {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

using DisplayPtr = std::unique_ptr<wl_display, DisplayClose>;
using RegistryPtr = std::unique_ptr<wl_registry, RegistryFree>;
using SeatPtr = std::unique_ptr<wl_seat, SeatFree>;
using CompositorPtr = std::unique_ptr<wl_compositor, CompositorFree>;
using ShmPtr = std::unique_ptr<wl_shm, ShmFree>;
using SurfacePtr = std::unique_ptr<wl_surface, SurfaceFree>;
using BufferPtr = std::unique_ptr<wl_buffer, BufferFree>;
using ContextPtr = std::unique_ptr<xkb_context, ContextFree>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapFree>;

}  // namespace brellix::wayland_handles
