#pragma once
// The keysyms the compositor's own keymap types: the keymap every Wayland
// client receives with its wl_keyboard. A sender that can only name keysyms
// (the desktop portal) types nothing for one that keymap does not hold, so it
// checks here first.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/reason.h"

namespace brellix {

class CompositorKeysyms {
 public:
  virtual ~CompositorKeysyms() = default;
  // Takes in a keymap the compositor has sent since; the reason for the user
  // when no keymap can be had, empty otherwise.
  virtual Reason Refresh() = 0;
  // Whether a key of the keymap's first layout types the keysym, on any level.
  virtual bool Holds(std::uint32_t keysym) const = 0;
  // Whether a key of the keymap's first layout types the keysym on a level
  // above the first, which the compositor reaches by pressing a modifier with it.
  virtual bool OnUpperLevel(std::uint32_t keysym) const = 0;
};

// The keysyms of an XKB keymap text (first layout, from the given level, 0
// being the first, up); empty when it does not compile.
std::set<std::uint32_t> KeymapKeysyms(const std::string& keymapText, unsigned fromLevel = 0);

class CompositorKeymap final : public CompositorKeysyms {
 public:
  struct OpenResult {
    std::unique_ptr<CompositorKeymap> keymap;  // null when no keymap can be had
    Reason error;                                // why, for the user
  };
  // Connects to the named display (or $WAYLAND_DISPLAY) and takes in the
  // seat's keymap when its seat has a keyboard; Refresh takes it in later otherwise.
  static OpenResult Open(const std::string& displayName = {});

  ~CompositorKeymap() override;
  CompositorKeymap(const CompositorKeymap&) = delete;
  CompositorKeymap& operator=(const CompositorKeymap&) = delete;

  Reason Refresh() override;
  bool Holds(std::uint32_t keysym) const override;
  bool OnUpperLevel(std::uint32_t keysym) const override;

 private:
  struct Impl;
  explicit CompositorKeymap(std::unique_ptr<Impl> impl);
  // Round trips until the seat's keymap is in, three at most; false when the
  // connection broke or the compositor did not answer in time.
  bool AwaitKeymap();
  std::unique_ptr<Impl> impl_;
};

}  // namespace brellix
