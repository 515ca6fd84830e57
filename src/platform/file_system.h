#pragma once
// The files of the program: existence, bounded reading, safe replacement, deletion,
// and the folders they may live in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/reason.h"

namespace brellix {

struct FileResult {
  bool ok = true;
  Reason reason;  // why it failed, for the user; empty on success
};

// One file open for reading, front to back.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // The file's size in bytes when it was opened.
  virtual std::uint64_t Size() const = 0;
  // Appends up to `count` further bytes to `out` (fewer at the end of the file); false on a read error.
  virtual bool Read(std::size_t count, std::vector<std::uint8_t>& out) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True when a file exists at the path.
  virtual bool FileExists(const std::string& path) = 0;
  // Opens the file for reading; null when there is none or it cannot be opened.
  virtual std::unique_ptr<FileReader> OpenFile(const std::string& path) = 0;
  // Replaces the file by the bytes through a flushed temporary file renamed over it;
  // on failure the old file is left as it was. Anything under the path (through
  // its links) that is not a regular file, such as a FIFO or a folder, is refused.
  virtual FileResult ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
  // As ReplaceContents, but the new file goes on with the old file's bytes past the
  // head's length; fails, leaving the file, when those cannot be read.
  virtual FileResult ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) = 0;
  // Deletes the file; an absent file is no failure.
  virtual FileResult RemoveFile(const std::string& path) = 0;
  // The folder that holds the running executable, as the system reports it.
  virtual std::string ExecutableFolder() = 0;
  // True when the user may create and replace files in the folder.
  virtual bool FolderWritable(const std::string& folder) = 0;
  // Creates the folder and its missing parents; an existing folder is no failure.
  virtual FileResult MakeFolder(const std::string& folder) = 0;
  // The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config); "" when unknown.
  virtual std::string ConfigFolder() = 0;
};

// At most `limit` bytes from the front of the file; nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileHead(FileSystem& files, const std::string& path,
                                                      std::size_t limit);

// The reader of a file of the system's, buffered so that many small reads stay
// cheap: a system's reader gives only its chunks.
class BufferedFileReader : public FileReader {
 public:
  explicit BufferedFileReader(std::uint64_t size) : size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool Read(std::size_t count, std::vector<std::uint8_t>& out) override;

 protected:
  // How many bytes a chunk holds at most.
  static constexpr std::size_t kChunk = 64 * 1024;
  // Reads the file's next bytes into `chunk` (kChunk of room): how many, 0 at
  // the end of the file, nothing on a read error.
  virtual std::optional<std::size_t> ReadChunk(std::uint8_t* chunk) = 0;

 private:
  std::uint64_t size_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
};

// A reader over bytes in memory, for parsing them as a file would be.
class MemoryReader : public FileReader {
 public:
  explicit MemoryReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::size_t count, std::vector<std::uint8_t>& out) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace brellix
