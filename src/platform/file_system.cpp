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

bool BufferedFileReader::Read(std::size_t count, std::vector<std::uint8_t>& out) {
  while (count > 0) {
    if (pos_ == buffer_.size()) {
      buffer_.resize(kChunk);
      pos_ = 0;
      const std::optional<std::size_t> n = ReadChunk(buffer_.data());
      if (!n) {
        buffer_.clear();
        return false;
      }
      buffer_.resize(*n);
      if (*n == 0) return true;  // the end of the file
    }
    const std::size_t n = std::min(count, buffer_.size() - pos_);
    out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
               buffer_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    count -= n;
  }
  return true;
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
