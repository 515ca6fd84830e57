#pragma once
// The program's files on a POSIX system.

#include "platform/file_system.h"

namespace brellix {

class PosixFileSystem : public FileSystem {
 public:
  // True only for a regular file (after following symbolic links).
  bool FileExists(const std::string& path) override;
  // A buffered reader of a regular file; null for anything else or on an error.
  std::unique_ptr<FileReader> OpenFile(const std::string& path) override;
  // The file the path names through any symbolic links is replaced, so a link stays
  // a link: a temporary file in that file's folder is written, fsync'ed and renamed
  // over it, then the folder fsync'ed. The old file's permissions are kept; an old
  // file whose mode does not let the user write is refused. Temporary files left by
  // a save that was killed are removed first.
  FileResult ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  // As ReplaceContents; the old file's tail is copied in chunks, its holes kept as holes.
  FileResult ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) override;
  // Unlinks the path; an absent file is no failure.
  FileResult RemoveFile(const std::string& path) override;
  // The folder of /proc/self/exe; the working folder if that cannot be read.
  std::string ExecutableFolder() override;
  // A folder whose mode lets the user write, on a file system that is not read-only.
  bool FolderWritable(const std::string& folder) override;
  // Missing folders are made with mode 0700.
  FileResult MakeFolder(const std::string& folder) override;
  // An absolute $XDG_CONFIG_HOME, else $HOME/.config, else the password entry's home + /.config.
  std::string ConfigFolder() override;
};

}  // namespace brellix
