#pragma once
// The face and size every window of the program is drawn in.

namespace brellix {

// Gives the application the program's font: a Japanese face at the size the
// windows' twips were laid out for. The English texts fit the same places in it.
void UseProgramFont();

}  // namespace brellix
