#pragma once
// Keeping the settings of both files at once, as the options dialog's OK does:
// all of them or none.

#include <optional>

#include "platform/file_system.h"
#include "store/extra_settings.h"
#include "store/settings.h"

namespace brellix {

// What a save of both files kept.
struct SettingsKept {
  bool settings = false;  // "wendix.dat" holds the new record
  // The record for "brellix.ini" that the program holds from now on, when the file
  // holds the one asked for (or was not asked to change).
  std::optional<ExtraSettings> extras;
  Reason reason;  // which file failed, why, and what was kept; empty when all was kept
};

// Writes the record into "wendix.dat" and, when `extras` differs from
// `extrasBefore` (what the program holds now), into "brellix.ini" as well; a
// "brellix.ini" not asked to change is not touched, damaged or not. Either both
// files hold the new records or neither file changed: a damaged "brellix.ini"
// refuses before anything is written, and when its write fails, "wendix.dat" is
// put back. Only when that fails too is half kept, and the reason says which half.
SettingsKept SaveAllSettings(const Settings& settings, const ExtraSettings& extrasBefore,
                             const ExtraSettings& extras, FileSystem& files);

}  // namespace brellix
