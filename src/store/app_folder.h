#pragma once
// The program's folder, the folder its data files live in, and the bare names
// of those files.

#include <string>

#include "platform/file_system.h"

namespace brellix {

inline constexpr char kSettingsFileName[] = "wendix.dat";
inline constexpr char kCustomCodeFileName[] = "custom.dat";
inline constexpr char kHelpFileName[] = "wendix.hlp";
// Where an installed program's help file lies, from the program's folder.
inline constexpr char kInstalledHelpFolder[] = "../share/brellix/";
// The program's own folder inside the user's configuration folder.
inline constexpr char kConfigSubfolder[] = "brellix/";

// The folder of the running executable with "/" appended unless it already ends
// in one. Worked out anew on every call. An unknown folder gives "./".
std::string AppFolder(FileSystem& files);

// The folder of the settings file and the custom code file, with a trailing "/".
// The program's folder when it holds either file, or when the user may write
// there and it is not an installed copy (one whose help file lies only in
// ../share/brellix/); otherwise the user's configuration folder followed by
// "brellix/" (made by the first save), or the program's folder when that is
// unknown. Worked out anew on every call.
std::string DataFolder(FileSystem& files);

// The help file: beside the program, else in ../share/brellix/ of an installed
// copy; the one beside the program when neither exists, so the viewer names it.
// `fileName` names the help file of another language.
std::string HelpFilePath(FileSystem& files, const std::string& fileName = kHelpFileName);

// Makes the data folder before a save when it is the configuration folder.
FileResult PrepareDataFolder(FileSystem& files, const std::string& folder);

// Appends a slash unless the folder already ends in one; "" becomes "./".
std::string WithTrailingSlash(const std::string& folder);

}  // namespace brellix
