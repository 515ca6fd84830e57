#include "store/extra_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

#include "platform/utf8.h"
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

// The words of the keying settings, in the order of their enumerations.
constexpr std::array<std::string_view, 4> kStyleWords{"length", "two-switches", "iambic-a", "iambic-b"};
constexpr std::array<std::string_view, 8> kSwitchWords{"none",      "click",      "ctrl",       "shift",
                                                       "left-ctrl", "right-ctrl", "left-shift", "right-shift"};
static_assert(static_cast<std::size_t>(KeyingStyle::IambicB) + 1 == kStyleWords.size());
static_assert(static_cast<std::size_t>(KeySwitch::RightShift) + 1 == kSwitchWords.size());

enum class ValueKind : std::uint8_t { Boolean, Number, Word };

// One setting of ours: its name, its values and where the record holds it.
struct Field {
  std::string_view name;
  ValueKind kind;
  std::uint16_t low;   // a number's range
  std::uint16_t high;
  std::span<const std::string_view> words;  // a word's values; the record holds its index
  // A bad value or a second line of the setting leaves that setting alone (its
  // default, or the first line's value) instead of the whole file unused.
  bool forgiven;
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

template <auto member>
constexpr Field Flag(std::string_view name) {
  return {name, ValueKind::Boolean, 0, 1, {}, false, Get<member>, Set<member>};
}
template <auto member>
constexpr Field Number(std::string_view name, std::uint16_t low, std::uint16_t high, bool forgiven = false) {
  return {name, ValueKind::Number, low, high, {}, forgiven, Get<member>, Set<member>};
}
template <auto member>
constexpr Field Word(std::string_view name, std::span<const std::string_view> words) {
  return {name, ValueKind::Word, 0, 0, words, true, Get<member>, Set<member>};
}

const std::array kFields = {
    Flag<&ExtraSettings::AdaptiveTiming>("AdaptiveTiming"),
    Flag<&ExtraSettings::Sidetone>("Sidetone"),
    Number<&ExtraSettings::SidetonePitch>("SidetonePitch", kMinSidetonePitch, kMaxSidetonePitch),
    Number<&ExtraSettings::SidetoneVolume>("SidetoneVolume", 0, kMaxSidetoneVolume),
    Flag<&ExtraSettings::LetterSound>("LetterSound"),
    Flag<&ExtraSettings::TypedLine>("TypedLine"),
    Word<&ExtraSettings::Style>("KeyingMode", kStyleWords),
    Word<&ExtraSettings::TonSwitch>("TonSwitch", kSwitchWords),
    Word<&ExtraSettings::TooSwitch>("TooSwitch", kSwitchWords),
    Word<&ExtraSettings::EndSwitch>("EndSwitch", kSwitchWords),
    Number<&ExtraSettings::PaddleSpeed>("PaddleSpeed", kMinPaddleSpeed, kMaxPaddleSpeed, true),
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
  switch (field.kind) {
    case ValueKind::Boolean: {
      const std::optional<bool> flag = ParseBoolean(value);
      if (!flag) return std::nullopt;
      return static_cast<std::uint16_t>(*flag);
    }
    case ValueKind::Number:
      return ParseNumber(value, field.low, field.high);
    case ValueKind::Word:
      for (std::size_t i = 0; i < field.words.size(); ++i) {
        if (field.words[i] == value) return static_cast<std::uint16_t>(i);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::string FieldLine(const Field& field, const ExtraSettings& settings) {
  const std::uint16_t value = field.get(settings);
  const std::string text =
      field.kind == ValueKind::Word ? std::string(field.words[value]) : std::to_string(value);
  return std::string(field.name) + "=" + text;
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
  for (std::size_t number = 1; number <= settings.lines.size(); ++number) {
    const std::string_view content = PartsOf(settings.lines[number - 1]).text;
    if (IsBlankOrComment(content)) continue;
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      const Field& field = kFields[i];
      const std::optional<std::string_view> ours = ValueOf(content, field.name);
      if (!ours) continue;
      const std::optional<std::uint16_t> value = ParseField(field, *ours);
      if (!field.forgiven) {
        if (!value || seen[i]) return std::nullopt;
        field.set(settings, *value);
      } else if (seen[i] || !value) {
        // The setting stays as it is (its default, or the earlier line's value): the line is told at start.
        settings.unusedLines.push_back({number, std::string(content), FieldLine(field, settings), seen[i]});
      } else {
        field.set(settings, *value);
      }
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
    std::optional<std::string> rewritten;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      const Field& field = kFields[i];
      const std::optional<std::string_view> value = ValueOf(parts.text, field.name);
      if (!value) continue;
      // A forgiven setting's second line was never used: it stays as the user wrote it.
      const bool repeated = written[i] && field.forgiven;
      written[i] = true;
      // What the line gives when read: its value, or the default in place of a forgiven bad one.
      std::optional<std::uint16_t> given = ParseField(field, *value);
      if (!given && field.forgiven) given = field.get(kDefaults);
      if (!repeated && given != field.get(settings)) rewritten = FieldLine(field, settings) + std::string(parts.end);
      break;
    }
    text += rewritten ? *rewritten : line;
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

namespace {

// The reported lines, at most: a note that fills the screen helps nobody.
constexpr std::size_t kMostLinesReported = 5;
// A line is shown up to this many characters (a long line is cut, with "...").
constexpr std::size_t kMostCharactersShown = 40;

// The line as the report shows it: cut short, and bytes that are no UTF-8 as "?".
std::string ShownLine(std::string_view line) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < line.size(); ++characters) {
    if (characters == kMostCharactersShown) return shown + "...";
    const Utf8Char read = ReadUtf8Char(line, at);
    if (read.error != Utf8Error::None || read.character < U' ') {
      shown += '?';
      ++at;
    } else {
      shown.append(line.substr(at, read.length));
      at += read.length;
    }
  }
  return shown;
}

Reason UnusedLineReason(const UnusedSettingLine& line) {
  const std::string number = std::to_string(line.number);
  if (line.repeated) {
    // %1 the line's number, %2 the line, %3 the setting as used, as a line of the file.
    return BRELLIX_REASON("brellix::Reason", "%1 行目 %2: 同じ設定が前の行にあるので、この行は使いません（%3 のまま）。")
        .With(number)
        .With(ShownLine(line.text))
        .With(line.used);
  }
  // %1 the line's number, %2 the line, %3 the setting as used instead, as a line of the file.
  return BRELLIX_REASON("brellix::Reason", "%1 行目 %2: この値は使えないので、%3 として動きます。")
      .With(number)
      .With(ShownLine(line.text))
      .With(line.used);
}

}  // namespace

Reason ExtraSettingsLoadReport(const ExtraSettings& settings, FileSystem& files) {
  const std::string path = DataFolder(files) + kExtraSettingsFileName;
  if (settings.fileUnread) {
    // %1 the file.
    return BRELLIX_REASON("brellix::Reason",
                          "%1 を読み込めないので、中の設定はどれも使わずに既定の値で動きます。ﾌｧｲﾙはそのままにします。\n"
                          "ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。")
        .With(path);
  }
  if (settings.unusedLines.empty()) return {};
  // One argument a line, and one more for the lines not listed.
  const std::size_t listed = std::min(settings.unusedLines.size(), kMostLinesReported);
  const bool more = listed < settings.unusedLines.size();
  std::string pattern;
  for (std::size_t i = 0; i < listed + (more ? 1 : 0); ++i) pattern += (i == 0 ? "%" : "\n%") + std::to_string(i + 1);
  Reason lines(pattern);
  for (std::size_t i = 0; i < listed; ++i) lines.With(UnusedLineReason(settings.unusedLines[i]));
  if (more) {
    // %1 how many lines more.
    lines.With(BRELLIX_REASON("brellix::Reason", "ほかに %1 行あります。")
                   .With(std::to_string(settings.unusedLines.size() - listed)));
  }
  // %1 the file, %2 its lines, one a line.
  return BRELLIX_REASON("brellix::Reason",
                        "%1 の次の行は使いません。行はそのまま残します。直すか、ｵﾌﾟｼｮﾝの「入力方式」で選び直してください。\n%2")
      .With(path)
      .With(std::move(lines));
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
