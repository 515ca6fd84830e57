#pragma once
// The box that shows the command line's answers where there is no console (a
// windowed program started from a shortcut or the Run box): a Qt box in the
// program's font, so that its Japanese shows wherever the windows' does.

#include <string>

#include "platform/modal_boxes.h"

namespace brellix {

// Shows the text in a box titled "Brellix" and returns once it is closed. Before
// the program's application object exists it makes one of its own for the box.
void ShowCommandLineBox(const std::string& text, MessageIcon icon);

}  // namespace brellix
