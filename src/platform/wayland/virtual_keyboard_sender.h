#pragma once
// Types key strokes on Wayland compositors that offer the virtual-keyboard
// protocol (wlroots ones such as sway), into the client that has the focus.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_sender.h"
#include "platform/send_plan.h"

namespace brellix {

// One key of a keymap the sender makes: a keysym on an XKB keycode, and the
// keysym of its Shift level (0: the keysym's capital).
struct VirtualKey {
  std::uint32_t keysym = 0;
  std::uint32_t keycode = 0;
  std::uint32_t shiftedKeysym = 0;
};

// The keys [begin, end) of a send's plan that one keymap types: its keys, and
// the keycode of each planned key in turn, and whether it is typed on its
// key's Shift level.
struct KeymapPart {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<VirtualKey> keys;
  std::vector<std::uint32_t> keycodes;
  std::vector<bool> shifted;
};

// A send's keys in parts, each the longest run whose distinct characters fit
// on the codes of one keymap. Characters go on the codes of printing keys,
// never on an editing or control key's; named keys on their own.
// Once every code has a key, a character without case that the send types with
// no modifier goes on the Shift level of such another's key (as a real
// keyboard's "1" and "!" share one), so a keymap holds up to twice as many of
// them (kana, symbols, ideographs). A send of few characters uses no Shift.
std::vector<KeymapPart> SplitIntoKeymaps(const std::vector<PlannedKey>& keys);

// How the keys are paced, so that the focused client reads them as fast as
// they come: `perMillisecond` keys on average, with an allowance of keys that
// may go at once (which builds up again while nothing is typed), so that the
// short texts of Morse keying are not held up.
struct KeyPace {
  unsigned perMillisecond = 0;  // 0: unpaced
  unsigned allowance = 0;
};

// The pace of every send. Sway holds about 4,000 keys for a client that has
// not read them (its socket's buffer) and then drops the client. What counts
// is how long the focused client may stall, not how fast it reads: at 16 keys
// per ms foot was dropped on a loaded machine (a stall of under 200 ms once
// the allowance was spent), and at 2 keys per ms after 1,000 at once it was
// dropped once in three runs of the sanitizer suite. At 1 key per ms (about
// 900 characters/s for long texts) after 500 at once, the client may stall for
// 3.5 s; unpaced sway dropped foot, and foot kept up at 128 keys per ms. The
// allowance still holds the longest custom text (255 bytes) at once.
inline constexpr KeyPace kVirtualKeyboardPace{1, 500};

class VirtualKeyboardSender final : public KeySender {
 public:
  struct OpenResult {
    std::unique_ptr<VirtualKeyboardSender> sender;  // null when it cannot type here
    std::string error;                              // why, for the user; empty on success
  };

  // Connects to the named display (a socket name, or an absolute socket path),
  // or to $WAYLAND_DISPLAY when the name is empty, and makes a virtual keyboard
  // whose sends keep the pace.
  static OpenResult Open(const std::string& displayName = {}, KeyPace pace = kVirtualKeyboardPace);

  ~VirtualKeyboardSender() override;
  VirtualKeyboardSender(const VirtualKeyboardSender&) = delete;
  VirtualKeyboardSender& operator=(const VirtualKeyboardSender&) = delete;

  // Types the strokes in order; returns after a round trip, once the
  // compositor has handed every key to the focused client. A compositor that
  // does not answer within kCompositorDeadline fails the send.
  SendResult Send(const std::vector<KeyStroke>& strokes) override;
  // Types a key the keymap gives no symbol, without waiting for the compositor.
  void MaskModifierPress() override;

 private:
  struct Impl;
  explicit VirtualKeyboardSender(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brellix
