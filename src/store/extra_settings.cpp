#include "store/extra_settings.h"

#include <array>
#include <charconv>
#include <string_view>
#include <type_traits>

#include "store/app_folder.h"

namespace brellix {
namespace {

constexpr std::string_view kHeader = "# Brellix: settings beyond wendix.dat\n";

// A line of the file split into its text and its end: the "\n" with one "\r"
// before it, or a last line's lone "\r".
struct LineParts {
  std::string_view text;
  std::string_view end;
};

LineParts PartsOf(std::string_view line) {
  std::size_t length = line.size();
  if (length > 0 && line[length - 1] == '\n') --length;
  if (length > 0 && line[length - 1] == '\r') --length;
  return {line.substr(0, length), line.substr(length)};
}

// The file's lines, each with its end.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    lines.emplace_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// The value of a Boolean setting: "0" or "1", nothing else.
std::optional<bool> ParseBoolean(std::string_view value) {
  if (value == "0") return false;
  if (value == "1") return true;
  return std::nullopt;
}

// The value of a number setting: decimal digits alone, from `low` to `high`.
std::optional<std::uint16_t> ParseNumber(std::string_view value, std::uint16_t low, std::uint16_t high) {
  unsigned number = 0;
  const char* end = value.data() + value.size();
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (error != std::errc{} || stop != end || number < low || number > high) return std::nullopt;
  return static_cast<std::uint16_t>(number);
}

// One setting of ours: its name, its values and where the record holds it.
struct Field {
  std::string_view name;
  bool boolean;  // "0" or "1"; otherwise a number from low to high
  std::uint16_t low;
  std::uint16_t high;
  std::uint16_t (*get)(const ExtraSettings&);
  void (*set)(ExtraSettings&, std::uint16_t);
};

template <auto member>
std::uint16_t Get(const ExtraSettings& settings) {
  return static_cast<std::uint16_t>(settings.*member);
}
template <auto member>
void Set(ExtraSettings& settings, std::uint16_t value) {
  settings.*member = static_cast<std::remove_reference_t<decltype(settings.*member)>>(value);
}

const std::array kFields = {
    Field{"AdaptiveTiming", true, 0, 1, Get<&ExtraSettings::AdaptiveTiming>, Set<&ExtraSettings::AdaptiveTiming>},
    Field{"Sidetone", true, 0, 1, Get<&ExtraSettings::Sidetone>, Set<&ExtraSettings::Sidetone>},
    Field{"SidetonePitch", false, kMinSidetonePitch, kMaxSidetonePitch, Get<&ExtraSettings::SidetonePitch>,
          Set<&ExtraSettings::SidetonePitch>},
    Field{"SidetoneVolume", false, 0, kMaxSidetoneVolume, Get<&ExtraSettings::SidetoneVolume>,
          Set<&ExtraSettings::SidetoneVolume>},
    Field{"LetterSound", true, 0, 1, Get<&ExtraSettings::LetterSound>, Set<&ExtraSettings::LetterSound>},
    Field{"TypedLine", true, 0, 1, Get<&ExtraSettings::TypedLine>, Set<&ExtraSettings::TypedLine>},
};

// Whether the record's settings are all at their defaults.
bool HoldsOnlyDefaults(const ExtraSettings& settings) {
  static const ExtraSettings kDefaults;
  for (const Field& field : kFields) {
    if (field.get(settings) != field.get(kDefaults)) return false;
  }
  return true;
}

std::optional<std::uint16_t> ParseField(const Field& field, std::string_view value) {
  if (!field.boolean) return ParseNumber(value, field.low, field.high);
  const std::optional<bool> flag = ParseBoolean(value);
  if (!flag) return std::nullopt;
  return static_cast<std::uint16_t>(*flag);
}

std::string FieldLine(const Field& field, const ExtraSettings& settings) {
  return std::string(field.name) + "=" + std::to_string(field.get(settings));
}

bool IsBlankOrComment(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos || text[first] == '#';
}

// The value written after "Name=" when the text is a setting of that name.
std::optional<std::string_view> ValueOf(std::string_view text, std::string_view name) {
  if (IsBlankOrComment(text) || !text.starts_with(name) || !text.substr(name.size()).starts_with('=')) {
    return std::nullopt;
  }
  return text.substr(name.size() + 1);
}

// The end for a line we add: the file's own, so a file of CR LF lines stays one.
std::string_view NewLineEnd(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string_view end = PartsOf(line).end;
    if (end.ends_with('\n')) return end;
  }
  return "\n";
}

}  // namespace

std::optional<ExtraSettings> ParseExtraSettings(std::span<const std::uint8_t> bytes) {
  ExtraSettings settings;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  settings.lines = LinesOf(text);
  std::array<bool, kFields.size()> seen{};
  for (const std::string& line : settings.lines) {
    const std::string_view content = PartsOf(line).text;
    if (IsBlankOrComment(content)) continue;
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      const std::optional<std::string_view> ours = ValueOf(content, kFields[i].name);
      if (!ours) continue;
      const std::optional<std::uint16_t> value = ParseField(kFields[i], *ours);
      if (!value || seen[i]) return std::nullopt;
      kFields[i].set(settings, *value);
      seen[i] = true;
    }
    // A line of a name that is none of ours is kept as it is.
  }
  return settings;
}

std::vector<std::uint8_t> ExtraSettingsFileBytes(const ExtraSettings& settings) {
  static const ExtraSettings kDefaults;
  std::string text = settings.lines.empty() ? std::string(kHeader) : std::string();
  std::array<bool, kFields.size()> written{};
  for (const std::string& line : settings.lines) {
    const LineParts parts = PartsOf(line);
    bool ours = false;
    for (std::size_t i = 0; i < kFields.size() && !ours; ++i) {
      if (!ValueOf(parts.text, kFields[i].name)) continue;
      text += FieldLine(kFields[i], settings);
      text += parts.end;
      written[i] = ours = true;
    }
    if (!ours) text += line;
  }
  const std::string_view end = NewLineEnd(settings.lines);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (written[i] || kFields[i].get(settings) == kFields[i].get(kDefaults)) continue;
    // A last line without an end of its own gets one; a lone CR there already is its start.
    if (!text.empty() && !text.ends_with('\n')) text += text.ends_with('\r') ? std::string_view("\n") : end;
    text += FieldLine(kFields[i], settings);
    text += end;
  }
  return {text.begin(), text.end()};
}

namespace {

// The file as it is on disk now: nothing when there is none, the record when it
// reads, and a record marked fileUnread when it is there but cannot be read or is damaged.
std::optional<ExtraSettings> ReadExtraSettingsFile(FileSystem& files, const std::string& path) {
  if (!files.FileExists(path)) return std::nullopt;
  // One byte more than the limit tells a file that is too large.
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileHead(files, path, kMaxExtraSettingsFileSize + 1);
  std::optional<ExtraSettings> parsed;
  if (bytes && bytes->size() <= kMaxExtraSettingsFileSize) parsed = ParseExtraSettings(*bytes);
  if (parsed) return parsed;
  ExtraSettings unread;
  unread.fileUnread = true;
  return unread;
}

}  // namespace

void LoadExtraSettings(ExtraSettings& settings, FileSystem& files) {
  std::optional<ExtraSettings> read = ReadExtraSettingsFile(files, DataFolder(files) + kExtraSettingsFileName);
  settings = read ? std::move(*read) : ExtraSettings{};
}

Reason ExtraSettingsRefusal(const ExtraSettings& settings, FileSystem& files, const std::string& folder) {
  const std::string path = folder + kExtraSettingsFileName;
  if (!files.FileExists(path)) return {};
  if (settings.fileUnread) {
    return BRELLIX_REASON("brellix::Reason",
                          "起動したときに読み込めなかったﾌｧｲﾙなので、中の設定を失わないようにそのままにします。\n"
                          "ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。\n%1")
        .With(path);
  }
  // A file edited by hand since it was read is kept too when it no longer reads.
  const std::optional<ExtraSettings> now = ReadExtraSettingsFile(files, path);
  if (now && now->fileUnread) {
    return BRELLIX_REASON("brellix::Reason",
                          "ﾌｧｲﾙが読み込めなくなっているので、中の設定を失わないようにそのままにします。\n"
                          "ﾌｧｲﾙを直すか削除してから、もう一度保存してください。\n%1")
        .With(path);
  }
  return {};
}

FileResult WriteExtraSettings(const ExtraSettings& settings, FileSystem& files, const std::string& folder) {
  const std::string path = folder + kExtraSettingsFileName;
  Reason refusal = ExtraSettingsRefusal(settings, files, folder);
  if (!refusal.empty()) return {false, std::move(refusal)};
  // The lines are the file's as it is now, not as it was read at start: what the
  // user wrote into it by hand meanwhile stays; only our settings' values change.
  std::optional<ExtraSettings> now = ReadExtraSettingsFile(files, path);
  if (!now && HoldsOnlyDefaults(settings)) return {};
  ExtraSettings written = settings;
  written.lines = now ? std::move(now->lines) : std::vector<std::string>{};
  const FileResult prepared = PrepareDataFolder(files, folder);
  if (!prepared.ok) return prepared;
  return files.ReplaceContents(path, ExtraSettingsFileBytes(written));
}

}  // namespace brellix
