#include "platform/win32/win32_key_state.h"

#include <windows.h>

namespace brellix {
namespace {

// The high bit of GetAsyncKeyState: the key is down now.
bool Down(int virtualKey) { return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000U) != 0; }

// GetAsyncKeyState names the physical buttons; the user's primary button is the
// right one when the buttons are swapped.
int PrimaryButton() { return GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON; }

// The sources themselves and the mask key are not the user's typing.
bool IsOther(int virtualKey, int primary) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_PACKET:  // the characters the sender types
    case kWin32MaskVirtualKey:
      return false;
    default:
      return virtualKey != primary;
  }
}

}  // namespace

Win32KeyState::Win32KeyState() { OtherKeyWentDown(); }

KeySample Win32KeyState::Sample() {
  KeySample sample;
  // Windows keeps each side of Ctrl and Shift as a key of its own; either side
  // reads as Ctrl or Shift, so the roles work on both as they always did.
  sample.SetDown(SampledSource::LeftCtrl, Down(VK_LCONTROL));
  sample.SetDown(SampledSource::RightCtrl, Down(VK_RCONTROL));
  sample.SetDown(SampledSource::LeftShift, Down(VK_LSHIFT));
  sample.SetDown(SampledSource::RightShift, Down(VK_RSHIFT));
  sample.leftButton = Down(PrimaryButton());
  sample.otherKey = OtherKeyWentDown();
  return sample;
}

void Win32KeyState::SenderTyped() { OtherKeyWentDown(); }

bool Win32KeyState::OtherKeyWentDown() {
  const int primary = PrimaryButton();
  bool wentDown = false;
  for (int key = 1; key < static_cast<int>(otherDown_.size()); ++key) {
    if (!IsOther(key, primary)) continue;
    // The low bit: pressed since this program last asked, so a tap between two
    // samples counts too (it is this program's own only on Windows NT and later).
    const auto state = static_cast<unsigned short>(GetAsyncKeyState(key));
    const bool down = (state & 0x8000U) != 0;
    wentDown = wentDown || (down && !otherDown_[static_cast<std::size_t>(key)]) || (state & 1U) != 0;
    otherDown_[static_cast<std::size_t>(key)] = down;
  }
  return wentDown;
}

}  // namespace brellix
