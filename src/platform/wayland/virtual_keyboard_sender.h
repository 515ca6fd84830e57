#pragma once
// Types key strokes on Wayland compositors that offer the virtual-keyboard
// protocol (wlroots ones such as sway), into the client that has the focus.

#include <memory>
#include <string>
#include <vector>

#include "platform/key_sender.h"

namespace brellix {

class VirtualKeyboardSender final : public KeySender {
 public:
  struct OpenResult {
    std::unique_ptr<VirtualKeyboardSender> sender;  // null when it cannot type here
    std::string error;                              // why, for the user; empty on success
  };

  // Connects to the named display (a socket name, or an absolute socket path),
  // or to $WAYLAND_DISPLAY when the name is empty, and makes a virtual keyboard.
  static OpenResult Open(const std::string& displayName = {});

  ~VirtualKeyboardSender() override;
  VirtualKeyboardSender(const VirtualKeyboardSender&) = delete;
  VirtualKeyboardSender& operator=(const VirtualKeyboardSender&) = delete;

  // Types the strokes in order; returns after a round trip, once the
  // compositor has handed every key to the focused client.
  SendResult Send(const std::vector<KeyStroke>& strokes) override;

 private:
  struct Impl;
  explicit VirtualKeyboardSender(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brellix
