#pragma once
// The version line of the main window and the version box.

#include <string>

namespace brellix {

// "Version : " major "." minor (at least 2 digits) "." revision (at least 4 digits),
// e.g. "Version : 1.10.0013".
std::string VersionLine(int major, int minor, int revision);

}  // namespace brellix
