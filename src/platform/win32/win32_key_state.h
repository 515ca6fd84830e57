#pragma once
// The three key sources on Windows, read desktop-wide by polling the
// asynchronous key state: no hook, nothing installed in other programs.

#include <array>
#include <cstdint>

#include "platform/key_state.h"

namespace brellix {

class Win32KeyState final : public KeyStateSampler {
 public:
  Win32KeyState();
  // Ctrl and Shift by side (and as either side), the primary button (the right
  // one when the user has swapped them), and whether any other key or button
  // went down since the previous sample.
  KeySample Sample() override;
  // What the program typed went down between two samples: none of it is the user's.
  void SenderTyped() override;

 private:
  // Marks which other keys are down now; true when one went down since the last look.
  bool OtherKeyWentDown();

  std::array<bool, 256> otherDown_{};
};

// The virtual key the sender presses to keep a bare Shift or Ctrl tap from
// switching an input method: one that no keyboard has and no application reads.
inline constexpr std::uint8_t kWin32MaskVirtualKey = 0xE8;

}  // namespace brellix
