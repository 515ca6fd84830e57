/*
 * Shows a note as a picture on a layer-shell surface in the top right corner, over a Wayland
 * connection of its own. Opening binds the globals it needs from the registry. Showing copies the
 * picture into a shared buffer, commits a bare surface, waits for its configure and only then
 * attaches the buffer. The listeners report through the object's fields, which are read after each
 * round trip. At most one note is up at a time, and a failed show leaves none.
 */
#include "platform/wayland/layer_shell_note.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "layer-shell-unstable-v1-client-protocol.h"
#include "platform/posix/descriptor.h"
#include "platform/wayland/wayland_handles.h"
#include "platform/wayland/wayland_round_trip.h"

namespace brellix {
namespace {

using wayland_handles::BufferPtr;
using wayland_handles::CompositorPtr;
using wayland_handles::DisplayPtr;
using wayland_handles::RegistryPtr;
using wayland_handles::ShmPtr;
using wayland_handles::SurfacePtr;

struct LayerShellFree {
  void operator()(zwlr_layer_shell_v1* shell) const { zwlr_layer_shell_v1_destroy(shell); }
};
struct LayerSurfaceFree {
  void operator()(zwlr_layer_surface_v1* layer) const { zwlr_layer_surface_v1_destroy(layer); }
};

// wl_surface.set_buffer_scale came with version 3 of the compositor.
constexpr std::uint32_t kScaleVersion = 3;
constexpr std::uint32_t kBytesPerPixel = 4;
// Over fullscreen windows too: the user keying into one must see that a text failed.
constexpr std::uint32_t kNoteLayer = ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
constexpr std::uint32_t kNoKeyboard = 0;
constexpr char kNamespace[] = "brellix-note";

class LayerShellNotes final : public PassingNoteDesktop {
 public:
  static std::unique_ptr<LayerShellNotes> Open(const std::string& displayName) {
    auto notes = std::unique_ptr<LayerShellNotes>(new LayerShellNotes);
    // Given null, libwayland takes the display's name from the environment.
    notes->display_.reset(wl_display_connect(displayName.empty() ? nullptr : displayName.c_str()));
    if (!notes->display_) return nullptr;
    notes->registry_.reset(wl_display_get_registry(notes->display_.get()));
    // The listener keeps this raw pointer; the object lives on the heap, so handing the unique_ptr
    // on does not move it.
    wl_registry_add_listener(notes->registry_.get(), &kRegistryListener, notes.get());
    if (!RoundTripWithin(notes->display_.get())) return nullptr;
    // Global() has filled these during the round trip; one still null means the compositor does
    // not offer that interface, and no note can be shown.
    if (!notes->compositor_ || !notes->shm_ || !notes->shell_) return nullptr;
    return notes;
  }

  ~LayerShellNotes() override {
    // Done while the connection is still open, as hiding sends requests over it.
    HideNotePicture();
    // The globals go before the connection (the members' order would close it first).
    shell_.reset();
    shm_.reset();
    compositor_.reset();
    registry_.reset();
  }

  void MarkNoteWindow(std::uintptr_t /*nativeWindow*/) override {}

  bool ShowNotePicture(const NotePicture& picture) override {
    HideNotePicture();
    // MakeBuffer takes the length of its copy from width and height, so the pixel count must match
    // them exactly. The signs are tested first, as a negative value would turn huge in the cast.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
      return false;
    }
    if (!MakeBuffer(picture)) return false;
    wl_display* display = display_.get();
    surface_.reset(wl_compositor_create_surface(compositor_.get()));
    // An empty input region: the pointer goes through to the window below.
    wl_region* nothing = wl_compositor_create_region(compositor_.get());
    wl_surface_set_input_region(surface_.get(), nothing);
    wl_region_destroy(nothing);
    // A scale below 1 counts as 1, as it divides the sizes below. The layer's size is in surface
    // units: 600 by 160 pixels at scale 2 ask for 300 by 80.
    const int scale = std::max(1, picture.scale);
    if (compositorVersion_ >= kScaleVersion) wl_surface_set_buffer_scale(surface_.get(), scale);
    // The null output leaves the choice of screen to the compositor.
    layer_.reset(zwlr_layer_shell_v1_get_layer_surface(shell_.get(), surface_.get(), nullptr, kNoteLayer, kNamespace));
    zwlr_layer_surface_v1_add_listener(layer_.get(), &kLayerListener, this);
    zwlr_layer_surface_v1_set_size(layer_.get(), static_cast<std::uint32_t>(picture.width / scale),
                                   static_cast<std::uint32_t>(picture.height / scale));
    zwlr_layer_surface_v1_set_anchor(layer_.get(),
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_margin(layer_.get(), kPassingNoteMargin, kPassingNoteMargin, 0, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_.get(), kNoKeyboard);
    // Cleared before the commit, so that only a configure of this surface counts, not one left
    // from an earlier note.
    configured_ = false;
    // This commit carries no buffer: the protocol makes it an error to attach one before the first
    // configure is acknowledged.
    wl_surface_commit(surface_.get());
    // The compositor answers the first commit with the surface's configure.
    if (!RoundTripWithin(display) || !configured_) {
      HideNotePicture();
      return false;
    }
    wl_surface_attach(surface_.get(), buffer_.get(), 0, 0);
    wl_surface_damage(surface_.get(), 0, 0, picture.width / scale, picture.height / scale);
    wl_surface_commit(surface_.get());
    // Requests wait in the client's own buffer until flushed, and no round trip follows that would
    // send them.
    if (!FlushWithin(display)) {
      HideNotePicture();
      return false;
    }
    return true;
  }

  void HideNotePicture() override {
    if (!layer_ && !surface_ && !buffer_) return;
    // The layer surface is a role of the wl_surface and goes before it; the buffer goes last, once
    // no surface shows it.
    layer_.reset();
    surface_.reset();
    buffer_.reset();
    // Without this the destroy requests could stay queued and the note stay on screen.
    FlushWithin(display_.get());
  }

 private:
  LayerShellNotes() = default;

  // The picture in a buffer of shared memory.
  bool MakeBuffer(const NotePicture& picture) {
    const std::uint32_t stride = static_cast<std::uint32_t>(picture.width) * kBytesPerPixel;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture.height);
    Descriptor fd(::memfd_create("brellix-note", MFD_CLOEXEC));
    // A new memfd is empty, and writing to a mapping beyond the file's end would raise SIGBUS, so
    // it gets its size first.
    if (!fd.valid() || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return false;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (memory == MAP_FAILED) return false;
    std::memcpy(memory, picture.pixels.data(), size);
    ::munmap(memory, size);
    // libwayland duplicates the descriptor for sending, so this one may close on return. The
    // pixels live in the shared file, not in the mapping undone above.
    wl_shm_pool* pool = wl_shm_create_pool(shm_.get(), fd.get(), static_cast<std::int32_t>(size));
    // The compositor reads ARGB8888 as native-endian 32-bit words, as the picture is.
    buffer_.reset(wl_shm_pool_create_buffer(pool, 0, picture.width, picture.height, static_cast<std::int32_t>(stride),
                                            WL_SHM_FORMAT_ARGB8888));
    // The buffer keeps the pool's memory alive, so the pool itself is not needed any longer.
    wl_shm_pool_destroy(pool);
    return buffer_ != nullptr;
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* self = static_cast<LayerShellNotes*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
      // Binding above the offered version is a protocol error, so the lower one is taken: 6
      // offered binds 3, 1 offered binds 1.
      self->compositorVersion_ = std::min(version, kScaleVersion);
      self->compositor_.reset(static_cast<wl_compositor*>(
          wl_registry_bind(registry, name, &wl_compositor_interface, self->compositorVersion_)));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
      self->shm_.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
      self->shell_.reset(
          static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1)));
    }
  }
  // Present though empty, as libwayland aborts on an event whose listener entry is null.
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

  static void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t /*width*/,
                        std::uint32_t /*height*/) {
    // The acknowledgement must reach the compositor before the commit that attaches the buffer.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    static_cast<LayerShellNotes*>(data)->configured_ = true;
  }
  // Taken away by the compositor (its output went): the next note makes a new one.
  static void Closed(void* data, zwlr_layer_surface_v1* /*layer*/) {
    static_cast<LayerShellNotes*>(data)->configured_ = false;
  }
  static constexpr zwlr_layer_surface_v1_listener kLayerListener = {&Configure, &Closed};

  DisplayPtr display_;
  RegistryPtr registry_;
  CompositorPtr compositor_;
  std::uint32_t compositorVersion_ = 1;
  ShmPtr shm_;
  std::unique_ptr<zwlr_layer_shell_v1, LayerShellFree> shell_;
  BufferPtr buffer_;
  SurfacePtr surface_;
  std::unique_ptr<zwlr_layer_surface_v1, LayerSurfaceFree> layer_;
  bool configured_ = false;
};

}  // namespace

std::unique_ptr<PassingNoteDesktop> OpenLayerShellNotes(const std::string& displayName) {
  return LayerShellNotes::Open(displayName);
}

}  // namespace brellix
