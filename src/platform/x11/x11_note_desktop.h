#pragma once
// Passing notes on an X display: the note's window is marked for the window
// manager so that task lists and pagers leave it out. Qt already makes it a
// utility window that stays on top and takes no focus; there is no state of
// Qt's own for leaving the task list.

#include <memory>
#include <string>

#include "platform/passing_messages.h"

namespace brellix {

// On a connection of its own to the named display, or to $DISPLAY when the
// name is empty; null when the display cannot be opened.
std::unique_ptr<PassingNoteDesktop> MakeX11NoteDesktop(const std::string& displayName = {});

}  // namespace brellix
