#pragma once
// The program's files on Windows. Paths are UTF-8 with "/" or "\" between their
// parts; each goes to the system as UTF-16.

#include "platform/file_system.h"

namespace brellix {

class Win32FileSystem : public FileSystem {
 public:
  // True only for a file, not a folder nor a device.
  bool FileExists(const std::string& path) override;
  // A buffered reader of a disk file; null for anything else or on an error.
  std::unique_ptr<FileReader> OpenFile(const std::string& path) override;
  // A temporary file beside the file is written, flushed to the disk and moved
  // over it (MoveFileExW, replacing, written through). A read-only file is
  // refused. Temporary files left by a save that was killed are removed first.
  FileResult ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  // As ReplaceContents; the old file's tail is copied after the new head.
  FileResult ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) override;
  // Deletes the file; an absent file is no failure.
  FileResult RemoveFile(const std::string& path) override;
  // The folder of the running .exe, with "/" between its parts.
  std::string ExecutableFolder() override;
  // A folder in which a new file can be made (what the folder's access rules
  // allow this user, which no attribute shows): a probe file is made and deleted.
  bool FolderWritable(const std::string& folder) override;
  // Missing folders are made with the parent's inherited access rules.
  FileResult MakeFolder(const std::string& folder) override;
  // The user's roaming application-data folder (%APPDATA%); "" when unknown.
  std::string ConfigFolder() override;
};

}  // namespace brellix
