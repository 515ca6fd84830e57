#include "store/extra_settings.h"

#include <string_view>

#include "store/app_folder.h"

namespace brellix {
namespace {

constexpr std::string_view kAdaptiveTimingName = "AdaptiveTiming";
constexpr std::string_view kHeader = "# Brellix: settings beyond wendix.dat\n";

std::string ExtraSettingsPath(FileSystem& files) { return DataFolder(files) + kExtraSettingsFileName; }

// The value of a Boolean setting: "0" or "1", nothing else.
std::optional<bool> ParseBoolean(std::string_view value) {
  if (value == "0") return false;
  if (value == "1") return true;
  return std::nullopt;
}

bool IsBlankOrComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::optional<ExtraSettings> ParseExtraSettings(std::span<const std::uint8_t> bytes) {
  ExtraSettings settings;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  bool adaptiveSeen = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsBlankOrComment(line)) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    const std::string_view name = line.substr(0, equals);
    if (name == kAdaptiveTimingName) {
      const std::optional<bool> value = ParseBoolean(line.substr(equals + 1));
      if (!value || adaptiveSeen) return std::nullopt;
      settings.AdaptiveTiming = *value;
      adaptiveSeen = true;
    } else {
      settings.otherLines.emplace_back(line);
    }
  }
  return settings;
}

std::vector<std::uint8_t> ExtraSettingsFileBytes(const ExtraSettings& settings) {
  std::string text(kHeader);
  text += std::string(kAdaptiveTimingName) + "=" + (settings.AdaptiveTiming ? "1" : "0") + "\n";
  for (const std::string& line : settings.otherLines) text += line + "\n";
  return {text.begin(), text.end()};
}

void LoadExtraSettings(ExtraSettings& settings, FileSystem& files) {
  const std::string path = ExtraSettingsPath(files);
  settings = ExtraSettings{};
  if (!files.FileExists(path)) return;
  // One byte more than the limit tells a file that is too large.
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileHead(files, path, kMaxExtraSettingsFileSize + 1);
  std::optional<ExtraSettings> parsed;
  if (bytes && bytes->size() <= kMaxExtraSettingsFileSize) parsed = ParseExtraSettings(*bytes);
  if (parsed) {
    settings = std::move(*parsed);
  } else {
    settings.fileUnread = true;
  }
}

SaveResult SaveExtraSettings(const ExtraSettings& settings, FileSystem& files) {
  const std::string folder = DataFolder(files);
  const std::string path = folder + kExtraSettingsFileName;
  const bool exists = files.FileExists(path);
  if (settings.fileUnread && exists) {
    return SettingsNotSaved(
        BRELLIX_REASON("brellix::Reason",
                       "起動したときに読み込めなかったﾌｧｲﾙなので、中の設定を失わないようにそのままにします。\n"
                       "ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。\n%1")
            .With(path));
  }
  if (!exists && !settings.AdaptiveTiming && settings.otherLines.empty()) return {};
  const FileResult prepared = PrepareDataFolder(files, folder);
  if (!prepared.ok) return SettingsNotSaved(prepared.reason);
  const FileResult written = files.ReplaceContents(path, ExtraSettingsFileBytes(settings));
  if (!written.ok) return SettingsNotSaved(written.reason);
  return {};
}

}  // namespace brellix
