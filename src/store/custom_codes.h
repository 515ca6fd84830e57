#pragma once
// The custom code table: the user's own codes and the texts sent for them.
// Stored in "custom.dat" in the data folder.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/save_result.h"

namespace brellix {

// The bytes an entry's code and text were read from, kept for a string that
// saving it anew would not write back as it was read: one with a byte that
// starts no character of code page 932 (read as U+FFFD), or with a character
// that the code page also holds in another form.
struct StoredStrings {
  std::optional<std::vector<std::uint8_t>> code;
  std::optional<std::vector<std::uint8_t>> text;
  friend bool operator==(const StoredStrings&, const StoredStrings&) = default;
};

// Two parallel arrays from index 0 with the same size; entry i is
// (CustomCodes[i], CustomTexts[i]). Strings are UTF-8. From the first load on
// the table holds at least one entry; without a file it is the blank entry.
struct CustomCodeTable {
  std::vector<std::string> CustomCodes;
  std::vector<std::string> CustomTexts;
  // The table was loaded in place of a custom code file that exists but could
  // not be read: that file holds codes the table lacks, so it must not be replaced.
  bool fileUnread = false;
  // By entry index, the bytes read for entries whose strings would not save back
  // as they were read. Every other entry read from the file saves back byte for
  // byte from its strings; so every entry read is written back as it was read.
  std::map<std::size_t, StoredStrings> keptBytes{};

  // One entry whose code and text are both empty.
  static CustomCodeTable Blank() { return CustomCodeTable{{std::string()}, {std::string()}}; }
  friend bool operator==(const CustomCodeTable&, const CustomCodeTable&) = default;
};

// Appends entry `index` of `from` to `to`, with the bytes it was read from.
void AppendEntry(CustomCodeTable& to, const CustomCodeTable& from, std::size_t index);

// The file's count is a 16-bit signed number.
inline constexpr std::size_t kMaxCustomCodes = 32767;

// The longest file any count can need: the count, then per entry two length bytes
// and two strings of at most 255 bytes.
inline constexpr std::uint64_t kMaxCustomCodeFileSize = 2 + kMaxCustomCodes * 512;

// The table a custom code file's bytes give. Strings are read as their length
// bytes say, in code page 932, with keptBytes for those that need them. A count of 0 or below, or a file that ends inside
// an entry, keeps the entries read whole; with none, the table is the blank entry.
// The file is read no further than its last announced entry.
CustomCodeTable ParseCustomCodes(FileReader& file);
CustomCodeTable ParseCustomCodes(std::span<const std::uint8_t> bytes);

struct EncodedCustomCodes {
  std::vector<std::uint8_t> bytes;
  Reason refusal;  // why the table cannot be stored; empty on success
};

// The file's bytes for the table: the count, then per entry the length in bytes
// and the bytes of the code and of the text (the kept bytes where there are
// any). Refuses a table with a string that code page 932 cannot hold or that is
// longer than 255 bytes, or with more entries than the count can hold. An empty
// table is stored as the blank entry.
EncodedCustomCodes CustomCodeFileBytes(const CustomCodeTable& table);

// Replaces the table by "custom.dat" in the data folder; the blank entry when
// there is no file, it cannot be read, or it is larger than kMaxCustomCodeFileSize
// (then it is not read at all). The last two are marked fileUnread.
void LoadCustomCodes(CustomCodeTable& table, FileSystem& files);

// Writes the whole table to "custom.dat" in the data folder (made when missing),
// replacing the file as a whole so a failure, or a refused string, leaves the old
// file as it was. Refuses while the table is marked fileUnread and that file is
// still there.
SaveResult SaveCustomCodes(const CustomCodeTable& table, FileSystem& files);

// Deletes "custom.dat" (the dialog's OK with an empty list) in place of the
// table; an absent file is no failure. Refuses as the save does for fileUnread.
SaveResult DeleteCustomCodes(const CustomCodeTable& table, FileSystem& files);

}  // namespace brellix
