#include "store/custom_codes.h"

#include <optional>

#include "store/app_folder.h"
#include "store/byte_order.h"
#include "store/code_page.h"

namespace brellix {
namespace {

constexpr std::size_t kCountSize = 2;

std::string CustomCodePath(FileSystem& files) { return DataFolder(files) + kCustomCodeFileName; }

// Reads one length-prefixed string, keeping its bytes in `kept` when its text
// would not save back as them; nothing when the file ends first or cannot be read.
std::optional<std::string> ReadString(FileReader& file, std::vector<std::uint8_t>& buffer,
                                      std::optional<std::vector<std::uint8_t>>& kept) {
  buffer.clear();
  if (!file.Read(1, buffer) || buffer.size() != 1) return std::nullopt;
  const std::size_t length = buffer[0];
  buffer.clear();
  if (!file.Read(length, buffer) || buffer.size() != length) return std::nullopt;
  DecodedText decoded = DecodeCp932Exactly(buffer);
  if (!decoded.exact) kept = buffer;
  return std::move(decoded.text);
}

// Appends the length byte and the bytes of one string, the kept bytes it was read
// from when there are any, or says why it cannot.
std::string AppendString(std::vector<std::uint8_t>& out, const std::string& text,
                         const std::optional<std::vector<std::uint8_t>>* kept) {
  if (kept != nullptr && kept->has_value()) {
    out.push_back(static_cast<std::uint8_t>((*kept)->size()));  // at most 255: a length byte announced it
    out.insert(out.end(), (*kept)->begin(), (*kept)->end());
    return {};
  }
  EncodedText encoded = EncodeStorable(text);
  if (!encoded.ok()) return std::move(encoded.refusal);
  out.push_back(static_cast<std::uint8_t>(encoded.bytes.size()));
  out.insert(out.end(), encoded.bytes.begin(), encoded.bytes.end());
  return {};
}

// Replacing or deleting a file the load could not read would lose every code in it.
std::optional<std::string> UnreadFileRefusal(const CustomCodeTable& table, FileSystem& files,
                                             const std::string& path) {
  if (!table.fileUnread || !files.FileExists(path)) return std::nullopt;
  return "起動したときに読み込めなかったﾌｧｲﾙなので、中のｶｽﾀﾑｺｰﾄﾞを失わないように"
         "そのままにします。\nﾌｧｲﾙを読み込めるようにしてから、Brellix を起動し直してください。\n" + path;
}

}  // namespace

void AppendEntry(CustomCodeTable& to, const CustomCodeTable& from, std::size_t index) {
  const auto kept = from.keptBytes.find(index);
  if (kept != from.keptBytes.end()) to.keptBytes[to.CustomCodes.size()] = kept->second;
  to.CustomCodes.push_back(from.CustomCodes[index]);
  to.CustomTexts.push_back(from.CustomTexts[index]);
}

CustomCodeTable ParseCustomCodes(FileReader& file) {
  CustomCodeTable table;
  std::vector<std::uint8_t> buffer;
  if (file.Read(kCountSize, buffer) && buffer.size() == kCountSize) {
    const std::int16_t count = detail::ReadLittleEndian<std::int16_t>(buffer, 0);
    // Reading stops after the last announced entry: what follows it is never read.
    for (std::int16_t i = 0; i < count; ++i) {
      StoredStrings stored;
      std::optional<std::string> code = ReadString(file, buffer, stored.code);
      if (!code) break;
      std::optional<std::string> text = ReadString(file, buffer, stored.text);
      if (!text) break;
      if (stored.code || stored.text) table.keptBytes.emplace(table.CustomCodes.size(), std::move(stored));
      table.CustomCodes.push_back(std::move(*code));
      table.CustomTexts.push_back(std::move(*text));
    }
  }
  if (table.CustomCodes.empty()) return CustomCodeTable::Blank();
  return table;
}

CustomCodeTable ParseCustomCodes(std::span<const std::uint8_t> bytes) {
  MemoryReader file(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return ParseCustomCodes(file);
}

EncodedCustomCodes CustomCodeFileBytes(const CustomCodeTable& table) {
  if (table.CustomCodes.size() != table.CustomTexts.size()) {
    return {{}, "ｶｽﾀﾑｺｰﾄﾞの表が壊れています（ｺｰﾄﾞとﾃｷｽﾄの数が違います）。"};
  }
  if (table.CustomCodes.empty()) return CustomCodeFileBytes(CustomCodeTable::Blank());
  if (table.CustomCodes.size() > kMaxCustomCodes) {
    return {{}, "ｶｽﾀﾑｺｰﾄﾞが多すぎます（保存できるのは32767個までです）。"};
  }
  EncodedCustomCodes result;
  result.bytes.resize(kCountSize);
  detail::WriteLittleEndian(result.bytes, 0, static_cast<std::int16_t>(table.CustomCodes.size()));
  for (std::size_t i = 0; i < table.CustomCodes.size(); ++i) {
    const std::string number = "番号 : " + std::to_string(i + 1);
    const auto kept = table.keptBytes.find(i);
    const StoredStrings* stored = kept != table.keptBytes.end() ? &kept->second : nullptr;
    std::string refusal = AppendString(result.bytes, table.CustomCodes[i], stored ? &stored->code : nullptr);
    if (refusal.empty()) {
      refusal = AppendString(result.bytes, table.CustomTexts[i], stored ? &stored->text : nullptr);
      if (!refusal.empty()) refusal = number + " のﾃｷｽﾄ : " + refusal;
    } else {
      refusal = number + " のｺｰﾄﾞ : " + refusal;
    }
    if (!refusal.empty()) return {{}, std::move(refusal)};
  }
  return result;
}

void LoadCustomCodes(CustomCodeTable& table, FileSystem& files) {
  const std::string path = CustomCodePath(files);
  const bool exists = files.FileExists(path);
  std::unique_ptr<FileReader> file = exists ? files.OpenFile(path) : nullptr;
  // A file larger than any count can announce is no custom code file: it is not read.
  if (file && file->Size() > kMaxCustomCodeFileSize) file.reset();
  // A file that exists but cannot be read gives the blank entry, marked so that it is kept.
  table = file ? ParseCustomCodes(*file) : CustomCodeTable::Blank();
  table.fileUnread = exists && !file;
}

SaveResult SaveCustomCodes(const CustomCodeTable& table, FileSystem& files) {
  constexpr char kFailed[] = "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\n";
  const std::string folder = DataFolder(files);
  const std::string path = folder + kCustomCodeFileName;
  if (std::optional<std::string> refusal = UnreadFileRefusal(table, files, path)) {
    return {false, kFailed + *refusal};
  }
  EncodedCustomCodes encoded = CustomCodeFileBytes(table);
  if (!encoded.refusal.empty()) return {false, kFailed + encoded.refusal};
  const FileResult prepared = PrepareDataFolder(files, folder);
  if (!prepared.ok) return {false, kFailed + prepared.reason};
  const FileResult written = files.ReplaceFile(path, encoded.bytes);
  if (!written.ok) return {false, kFailed + written.reason};
  return {};
}

SaveResult DeleteCustomCodes(const CustomCodeTable& table, FileSystem& files) {
  constexpr char kFailed[] = "ｶｽﾀﾑｺｰﾄﾞのﾌｧｲﾙを削除できませんでした。\n";
  const std::string path = CustomCodePath(files);
  if (std::optional<std::string> refusal = UnreadFileRefusal(table, files, path)) {
    return {false, kFailed + *refusal};
  }
  const FileResult deleted = files.DeleteFile(path);
  if (!deleted.ok) return {false, kFailed + deleted.reason};
  return {};
}

}  // namespace brellix
