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
Reason AppendString(std::vector<std::uint8_t>& out, const std::string& text,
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
std::optional<Reason> UnreadFileRefusal(const CustomCodeTable& table, FileSystem& files, const std::string& path) {
  if (!table.fileUnread || !files.FileExists(path)) return std::nullopt;
  return BRELLIX_REASON("brellix::Reason",
                        "起動したときに読み込めなかったﾌｧｲﾙなので、中のｶｽﾀﾑｺｰﾄﾞを失わないように"
                        "そのままにします。\nﾌｧｲﾙを読み込めるようにしてから、Brellix を起動し直してください。\n%1")
      .With(path);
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
    return {{}, BRELLIX_REASON("brellix::Reason", "ｶｽﾀﾑｺｰﾄﾞの表が壊れています（ｺｰﾄﾞとﾃｷｽﾄの数が違います）。")};
  }
  if (table.CustomCodes.empty()) return CustomCodeFileBytes(CustomCodeTable::Blank());
  if (table.CustomCodes.size() > kMaxCustomCodes) {
    return {{}, BRELLIX_REASON("brellix::Reason", "ｶｽﾀﾑｺｰﾄﾞが多すぎます（保存できるのは32767個までです）。")};
  }
  EncodedCustomCodes result;
  result.bytes.resize(kCountSize);
  detail::WriteLittleEndian(result.bytes, 0, static_cast<std::int16_t>(table.CustomCodes.size()));
  for (std::size_t i = 0; i < table.CustomCodes.size(); ++i) {
    const auto kept = table.keptBytes.find(i);
    const StoredStrings* stored = kept != table.keptBytes.end() ? &kept->second : nullptr;
    // %1 the entry's number from 1, %2 why its code or text cannot be stored.
    const std::string number = std::to_string(i + 1);
    Reason refusal = AppendString(result.bytes, table.CustomCodes[i], stored ? &stored->code : nullptr);
    if (!refusal.empty()) {
      return {{}, BRELLIX_REASON("brellix::Reason", "番号 : %1 のｺｰﾄﾞ : %2").With(number).With(std::move(refusal))};
    }
    refusal = AppendString(result.bytes, table.CustomTexts[i], stored ? &stored->text : nullptr);
    if (!refusal.empty()) {
      return {{}, BRELLIX_REASON("brellix::Reason", "番号 : %1 のﾃｷｽﾄ : %2").With(number).With(std::move(refusal))};
    }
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
  const auto failed = [](Reason why) {
    return SaveResult{false, BRELLIX_REASON("brellix::Reason", "ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。\n%1").With(std::move(why))};
  };
  const std::string folder = DataFolder(files);
  const std::string path = folder + kCustomCodeFileName;
  if (std::optional<Reason> refusal = UnreadFileRefusal(table, files, path)) return failed(std::move(*refusal));
  EncodedCustomCodes encoded = CustomCodeFileBytes(table);
  if (!encoded.refusal.empty()) return failed(std::move(encoded.refusal));
  const FileResult prepared = PrepareDataFolder(files, folder);
  if (!prepared.ok) return failed(prepared.reason);
  const FileResult written = files.ReplaceContents(path, encoded.bytes);
  if (!written.ok) return failed(written.reason);
  return {};
}

SaveResult DeleteCustomCodes(const CustomCodeTable& table, FileSystem& files) {
  const auto failed = [](Reason why) {
    return SaveResult{false, BRELLIX_REASON("brellix::Reason", "ｶｽﾀﾑｺｰﾄﾞのﾌｧｲﾙを削除できませんでした。\n%1")
                                 .With(std::move(why))};
  };
  const std::string path = CustomCodePath(files);
  if (std::optional<Reason> refusal = UnreadFileRefusal(table, files, path)) return failed(std::move(*refusal));
  const FileResult deleted = files.RemoveFile(path);
  if (!deleted.ok) return failed(deleted.reason);
  return {};
}

}  // namespace brellix
