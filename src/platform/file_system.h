#pragma once
// The files of the program's folder: existence, reading, safe replacement, deletion.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brellix {

struct FileResult {
  bool ok = true;
  std::string reason;  // why it failed, for the user; empty on success
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True when a file exists at the path.
  virtual bool FileExists(const std::string& path) = 0;
  // The whole file's bytes; nothing when it cannot be opened or read.
  virtual std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) = 0;
  // Replaces the file by the bytes through a flushed temporary file renamed over it;
  // on failure the old file is left as it was.
  virtual FileResult ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
  // Deletes the file; an absent file is no failure.
  virtual FileResult DeleteFile(const std::string& path) = 0;
  // The folder that holds the running executable, as the system reports it.
  virtual std::string ExecutableFolder() = 0;
};

}  // namespace brellix
