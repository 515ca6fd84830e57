#pragma once
// The program's pictures as icons, straight from the pixels rendered at the
// build: no image reader (and none of its plugins) is loaded for them.

#include <QIcon>

namespace brellix {

// The picture of the resource path given (one of the pictures of frm_morse.h).
QIcon Picture(const char* path);

}  // namespace brellix
