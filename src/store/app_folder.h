#pragma once
// The program's folder and the bare names of the files that lie in it.

#include <string>

#include "platform/file_system.h"

namespace brellix {

inline constexpr char kSettingsFileName[] = "wendix.dat";
inline constexpr char kCustomCodeFileName[] = "custom.dat";
inline constexpr char kHelpFileName[] = "wendix.hlp";

// The folder of the running executable with "/" appended unless it already ends
// in one. Worked out anew on every call. An unknown folder gives "./".
std::string AppFolder(FileSystem& files);

// Appends a slash unless the folder already ends in one; "" becomes "./".
std::string WithTrailingSlash(const std::string& folder);

}  // namespace brellix
