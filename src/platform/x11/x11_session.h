#pragma once
// One connection to the X server, opened once by the program and shared by the
// key-state sampler and the key sender that it hands out.

#include <memory>
#include <string>

#include "platform/key_sender.h"
#include "platform/key_typer.h"
#include "platform/key_state.h"

#include "platform/reason.h"

namespace brellix {

class X11Session {
 public:
  struct OpenResult {
    std::unique_ptr<X11Session> session;  // null when the display could not be opened
    Reason error;                           // why, for the user; empty on success
  };

  // Opens the named display, or the one in $DISPLAY when the name is empty.
  static OpenResult Open(const std::string& displayName = {});

  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // The display's name as opened, e.g. ":0".
  const std::string& DisplayName() const;
  // Polls Ctrl, Shift and the left button on this display.
  KeyStateSampler& Sampler();
  // Types key strokes into the focused window of this display.
  KeySender& Sender();
  // The typer under that sender, for a driver of another's (the policy tests').
  KeyTyper& Typer();

 private:
  struct Impl;
  explicit X11Session(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brellix
