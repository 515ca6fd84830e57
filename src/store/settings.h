#pragma once
// The settings record: the roles of the three key sources and the three times.
// Stored in "wendix.dat" in the data folder, 18 bytes, little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/save_result.h"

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

// The range TooLength and CharGap are clamped to when the file is read, which
// the options dialog and learned times keep to as well.
inline constexpr std::int16_t kShortestTime = 10;
inline constexpr std::int16_t kLongestTime = 1000;

// The values used when there is no settings file.
inline constexpr Settings kFirstRunSettings{0, 2, 1, 100, 200, 10};

// The settings file holds the six fields in this many bytes; more are kept, never read.
inline constexpr std::size_t kSettingsFileSize = 18;

// The record a settings file's bytes give: a field the bytes end before takes its
// first-run value, then the times are clamped (TooLength and CharGap to 10..1000,
// Wait to at most 100; a negative Wait stays as read).
Settings ParseSettings(std::span<const std::uint8_t> bytes);

// The bytes to store: the six fields from offset 0, little-endian and unclamped,
// followed by whatever the old file held beyond them.
std::vector<std::uint8_t> SettingsFileBytes(const Settings& settings, std::span<const std::uint8_t> oldFile);

// Fills the record from the first 18 bytes of "wendix.dat" in the data folder;
// the first-run values when there is no file or it cannot be read.
void LoadSettings(Settings& settings, FileSystem& files);

// What "wendix.dat" held before a save, so that the save can be undone.
struct SettingsFileBefore {
  bool existed = false;
  std::vector<std::uint8_t> head;  // its first 18 bytes; all of a shorter file
};

// Writes the record to "wendix.dat" in `folder` (made when missing), replacing the
// file as a whole so a failure leaves the old one as it was; the old file's bytes
// past the record are copied over in chunks. Fails, writing nothing, when the file
// is there but cannot be read. `before` receives what the file held.
FileResult WriteSettingsFile(const Settings& settings, FileSystem& files, const std::string& folder,
                             SettingsFileBefore& before);

// Puts "wendix.dat" in `folder` back as it was before WriteSettingsFile: the old
// bytes, or no file when there was none.
FileResult RestoreSettingsFile(const SettingsFileBefore& before, FileSystem& files, const std::string& folder);

// WriteSettingsFile into the data folder, its failure worded for a message box.
// The record itself is never changed.
SaveResult SaveSettings(const Settings& settings, FileSystem& files);

}  // namespace brellix
