#pragma once
// The program's files on a POSIX system.

#include "platform/file_system.h"

namespace brellix {

class PosixFileSystem : public FileSystem {
 public:
  // True only for a regular file (after following symbolic links).
  bool FileExists(const std::string& path) override;
  // Reads a regular file whole; nothing for anything else or on an error.
  std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) override;
  // Temporary file in the same folder, written, fsync'ed, renamed over the path,
  // then the folder fsync'ed. The old file's permissions are kept.
  FileResult ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  // Unlinks the path; an absent file is no failure.
  FileResult DeleteFile(const std::string& path) override;
  // The folder of /proc/self/exe; the working folder if that cannot be read.
  std::string ExecutableFolder() override;
};

}  // namespace brellix
