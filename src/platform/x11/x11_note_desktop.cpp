#include "platform/x11/x11_note_desktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace brellix {
namespace {

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using ConnectionPtr = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct ReplyFree {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, ReplyFree>;

// The longest _NET_WM_STATE read back, in atoms; a window has a handful.
constexpr std::uint32_t kMostStates = 64;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// xcb rather than Xlib: its errors come back with the request, so a window gone
// meanwhile costs nothing, and no process-wide error handler is touched while
// the send thread works on the display of its own.
class X11NoteDesktop final : public PassingNoteDesktop {
 public:
  explicit X11NoteDesktop(ConnectionPtr connection)
      : connection_(std::move(connection)),
        state_(Atom(connection_.get(), "_NET_WM_STATE")),
        skipped_{Atom(connection_.get(), "_NET_WM_STATE_SKIP_TASKBAR"),
                 Atom(connection_.get(), "_NET_WM_STATE_SKIP_PAGER")} {}

  void MarkNoteWindow(std::uintptr_t nativeWindow) override {
    xcb_connection_t* c = connection_.get();
    const auto window = static_cast<xcb_window_t>(nativeWindow);
    if (state_ == XCB_ATOM_NONE) return;
    // A window not yet mapped may be given its states by its client; Qt adds
    // its own (above, for staying on top) to what it finds when it maps it.
    std::vector<xcb_atom_t> states;
    Reply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, state_, XCB_ATOM_ATOM, 0, kMostStates), nullptr));
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
      states.assign(atoms, atoms + xcb_get_property_value_length(current.get()) / 4);
    }
    for (xcb_atom_t skipped : skipped_) {
      if (skipped != XCB_ATOM_NONE && std::find(states.begin(), states.end(), skipped) == states.end()) {
        states.push_back(skipped);
      }
    }
    // Checked: the answer means the server holds the states before Qt, on a
    // connection of its own, asks for the window to be mapped.
    std::free(xcb_request_check(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, state_,
                                                               XCB_ATOM_ATOM, 32,
                                                               static_cast<std::uint32_t>(states.size()),
                                                               states.data())));
  }

  bool ShowNotePicture(const NotePicture& /*picture*/) override { return false; }
  void HideNotePicture() override {}

 private:
  ConnectionPtr connection_;
  xcb_atom_t state_;
  xcb_atom_t skipped_[2];
};

}  // namespace

std::unique_ptr<PassingNoteDesktop> MakeX11NoteDesktop(const std::string& displayName) {
  ConnectionPtr connection(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr));
  if (!connection || xcb_connection_has_error(connection.get())) return nullptr;
  return std::make_unique<X11NoteDesktop>(std::move(connection));
}

}  // namespace brellix
