#pragma once
// Messages that never stop the user: shown without taking the focus or the pointer,
// and gone by themselves. A user keying on one switch cannot press OK.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/reason.h"

namespace brellix {

class PassingMessages {
 public:
  virtual ~PassingMessages() = default;
  // Shows the message in place of any shown before; returns at once.
  virtual void Show(const Reason& title, const Reason& text) = 0;
  // Takes the message away, if one is shown.
  virtual void Dismiss() = 0;
};

// How far a passing note keeps from the top right corner of the screen, in points.
inline constexpr int kPassingNoteMargin = 16;

// A passing note drawn as a picture: `width` x `height` pixels, premultiplied
// ARGB in native-endian 32-bit words, row after row; `scale` pixels per
// desktop point (2 on a doubled screen).
struct NotePicture {
  int width = 0;
  int height = 0;
  int scale = 1;
  std::vector<std::uint32_t> pixels;
};

// What a desktop needs beyond a plain window to show a passing note as one: in
// the top right corner, over the other windows, never focused, and no entry of
// its own in the task list. A desktop needs one of the two ways or neither.
class PassingNoteDesktop {
 public:
  virtual ~PassingNoteDesktop() = default;
  // Marks the note's native window, made and not yet shown, for the window
  // manager as a note that the task list and the pager leave out.
  virtual void MarkNoteWindow(std::uintptr_t nativeWindow) = 0;
  // Shows the picture on a surface of the desktop's own, in place of the
  // window (a tiling desktop gives every window a tile and the focus); false
  // when the desktop has no such surface, and the window is shown instead.
  virtual bool ShowNotePicture(const NotePicture& picture) = 0;
  // Takes the picture away, if one is shown.
  virtual void HideNotePicture() = 0;
};

// The desktop's own notifications, where it has them.
class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  // Hands the message to the desktop; false when it has no notification service.
  virtual bool Notify(const std::string& title, const std::string& text) = 0;
};

}  // namespace brellix
