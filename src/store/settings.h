#pragma once
// The settings record: the roles of the three key sources and the three times.
// Stored in "wendix.dat" in the program's folder, 18 bytes, little-endian.

#include <cstdint>

namespace brellix {

// Index of a key source in the settings and in the options dialog.
enum class KeySource : int { Click = 0, Ctrl = 1, Shift = 2 };

// What a source does; only the exact values 1 and 2 have an effect.
enum SourceRole : std::int32_t { kRoleNone = 0, kRoleInput = 1, kRoleExtended = 2 };

struct Settings {
  std::int32_t ClickRole = 0;
  std::int32_t CtrlRole = 0;
  std::int32_t ShiftRole = 0;
  std::int16_t TooLength = 0;  // longest press, ms, that still counts as a ton
  std::int16_t CharGap = 0;    // silence, ms, after which a code is finished
  std::int16_t Wait = 0;       // pause, ms, between two passes of the keying loop
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The values used when there is no settings file.
inline constexpr Settings kFirstRunSettings{0, 2, 1, 100, 200, 10};

}  // namespace brellix
