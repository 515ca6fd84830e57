#include "store/settings.h"

#include <algorithm>

#include "store/app_folder.h"
#include "store/byte_order.h"

namespace brellix {
namespace {

// Offsets of the fields in the settings file.
constexpr std::size_t kClickRoleAt = 0;
constexpr std::size_t kCtrlRoleAt = 4;
constexpr std::size_t kShiftRoleAt = 8;
constexpr std::size_t kTooLengthAt = 12;
constexpr std::size_t kCharGapAt = 14;
constexpr std::size_t kWaitAt = 16;

constexpr std::int16_t kLongestWait = 100;

// Takes the field from the bytes only when all of its bytes are there.
template <typename Int>
void ReadField(std::span<const std::uint8_t> bytes, std::size_t offset, Int& field) {
  if (offset + sizeof(Int) <= bytes.size()) field = detail::ReadLittleEndian<Int>(bytes, offset);
}

std::string SettingsPath(FileSystem& files) { return DataFolder(files) + kSettingsFileName; }

}  // namespace

Settings ParseSettings(std::span<const std::uint8_t> bytes) {
  Settings s = kFirstRunSettings;
  ReadField(bytes, kClickRoleAt, s.ClickRole);
  ReadField(bytes, kCtrlRoleAt, s.CtrlRole);
  ReadField(bytes, kShiftRoleAt, s.ShiftRole);
  ReadField(bytes, kTooLengthAt, s.TooLength);
  ReadField(bytes, kCharGapAt, s.CharGap);
  ReadField(bytes, kWaitAt, s.Wait);
  s.TooLength = std::clamp(s.TooLength, kShortestTime, kLongestTime);
  s.CharGap = std::clamp(s.CharGap, kShortestTime, kLongestTime);
  s.Wait = std::min(s.Wait, kLongestWait);  // a negative Wait is left to the keying loop
  return s;
}

std::vector<std::uint8_t> SettingsFileBytes(const Settings& settings, std::span<const std::uint8_t> oldFile) {
  std::vector<std::uint8_t> bytes(std::max(oldFile.size(), kSettingsFileSize));
  std::copy(oldFile.begin(), oldFile.end(), bytes.begin());
  detail::WriteLittleEndian(bytes, kClickRoleAt, settings.ClickRole);
  detail::WriteLittleEndian(bytes, kCtrlRoleAt, settings.CtrlRole);
  detail::WriteLittleEndian(bytes, kShiftRoleAt, settings.ShiftRole);
  detail::WriteLittleEndian(bytes, kTooLengthAt, settings.TooLength);
  detail::WriteLittleEndian(bytes, kCharGapAt, settings.CharGap);
  detail::WriteLittleEndian(bytes, kWaitAt, settings.Wait);
  return bytes;
}

void LoadSettings(Settings& settings, FileSystem& files) {
  const std::string path = SettingsPath(files);
  std::optional<std::vector<std::uint8_t>> bytes;
  // The record's bytes and no more, whatever the size of the file.
  if (files.FileExists(path)) bytes = ReadFileHead(files, path, kSettingsFileSize);
  // An unreadable file counts as absent: the first-run values, which need no clamping.
  settings = bytes ? ParseSettings(*bytes) : kFirstRunSettings;
}

FileResult WriteSettingsFile(const Settings& settings, FileSystem& files, const std::string& folder,
                             SettingsFileBefore& before) {
  const std::string path = folder + kSettingsFileName;
  before = {};
  if (files.FileExists(path)) {
    std::optional<std::vector<std::uint8_t>> head = ReadFileHead(files, path, kSettingsFileSize);
    // The old file's bytes beyond the record must survive; without them, keep the file as it is.
    if (!head) return {false, BRELLIX_REASON("brellix::Reason", "設定ﾌｧｲﾙを読み込めません。")};
    before = {true, std::move(*head)};
  }
  const FileResult prepared = PrepareDataFolder(files, folder);
  if (!prepared.ok) return prepared;
  return files.ReplaceHead(path, SettingsFileBytes(settings, {}));
}

FileResult RestoreSettingsFile(const SettingsFileBefore& before, FileSystem& files, const std::string& folder) {
  const std::string path = folder + kSettingsFileName;
  if (!before.existed) return files.RemoveFile(path);
  // A whole record goes back over the tail the save kept; a shorter file was all head.
  if (before.head.size() == kSettingsFileSize) return files.ReplaceHead(path, before.head);
  return files.ReplaceContents(path, before.head);
}

SaveResult SaveSettings(const Settings& settings, FileSystem& files) {
  SettingsFileBefore before;
  const FileResult written = WriteSettingsFile(settings, files, DataFolder(files), before);
  if (!written.ok) return SettingsNotSaved(written.reason);
  return {};
}

}  // namespace brellix
