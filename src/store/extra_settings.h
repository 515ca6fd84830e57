#pragma once
// The settings that go beyond the 18-byte "wendix.dat", which other programs
// read and which therefore stays as it is. They live in "brellix.ini" beside it,
// in the data folder: UTF-8 text, one "Name=Value" line per setting, "#" lines
// and blank lines ignored. Every later addition of a setting belongs here.
//
// Lines with a name this version does not know are kept as they are and written
// back, so a later version's settings survive a save by this one. A file that
// cannot be read, or holds a line that is neither, is not used: the defaults
// are, and the file is kept until the user mends or removes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/save_result.h"

namespace brellix {

inline constexpr char kExtraSettingsFileName[] = "brellix.ini";
// No settings file of ours is larger; a larger one is not read.
inline constexpr std::size_t kMaxExtraSettingsFileSize = 64 * 1024;

struct ExtraSettings {
  // The ton/too limit and the character gap follow the user's own speed
  // ("AdaptiveTiming=1"); off, they are TooLength and CharGap as set.
  bool AdaptiveTiming = false;
  // The lines of names this version does not know, in the file's order.
  std::vector<std::string> otherLines;
  // The record was loaded in place of a file that exists but could not be
  // read or is damaged: that file must not be replaced by the defaults.
  bool fileUnread = false;
  friend bool operator==(const ExtraSettings&, const ExtraSettings&) = default;
};

// The record a file's bytes give; nothing when they are damaged.
std::optional<ExtraSettings> ParseExtraSettings(std::span<const std::uint8_t> bytes);

// The file's bytes for the record: its own settings, then the lines kept.
std::vector<std::uint8_t> ExtraSettingsFileBytes(const ExtraSettings& settings);

// Fills the record from "brellix.ini" in the data folder: the defaults when there
// is none, and the defaults marked fileUnread when it cannot be read or is damaged.
void LoadExtraSettings(ExtraSettings& settings, FileSystem& files);

// Writes the record to "brellix.ini" in the data folder, replacing the file as a
// whole so a failure leaves the old one as it was. Writes nothing while there is
// no file and the record holds only defaults, so that a user who never changes
// these settings never has the file. Refuses while the record is marked
// fileUnread and that file is still there.
SaveResult SaveExtraSettings(const ExtraSettings& settings, FileSystem& files);

}  // namespace brellix
