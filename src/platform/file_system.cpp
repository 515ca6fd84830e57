/*
 * Bounded reading through FileReader: the head of an opened file, or successive pieces of a buffer
 * in memory.
 */
#include "platform/file_system.h"

#include <algorithm>

namespace brellix {

std::optional<std::vector<std::uint8_t>> ReadFileHead(FileSystem& files, const std::string& path,
                                                      std::size_t limit) {
  std::unique_ptr<FileReader> file = files.OpenFile(path);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!file->Read(limit, bytes)) return std::nullopt;
  return bytes;
}

bool MemoryReader::Read(std::size_t count, std::vector<std::uint8_t>& out) {
  // pos_ never exceeds the size, so the subtraction cannot wrap; at 8 of 10 bytes, a count of 5
  // takes 2.
  const std::size_t n = std::min(count, bytes_.size() - pos_);
  out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
             bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
  pos_ += n;
  return true;
}

}  // namespace brellix
