#pragma once
// An in-memory file facility whose failures a test sets up in advance.

#include <functional>
#include <map>
#include <set>

#include "platform/file_system.h"

namespace brellix {

class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;  // path -> contents
  std::set<std::string> unreadable;                         // exist, but cannot be opened
  std::string executableFolder = "/opt/brellix";
  std::set<std::string> writableFolders{"/opt/brellix"};    // without a trailing slash
  std::string configFolder = "/home/user/.config";
  Reason replaceFailure;  // when not empty, every ReplaceContents fails with it
  // When set, a replace of the path fails with the reason this gives for it (an empty one lets it pass).
  std::function<Reason(const std::string& path)> replaceFailureOf;
  Reason deleteFailure;   // when not empty, every RemoveFile fails with it
  int replaceCalls = 0;
  int deleteCalls = 0;

  bool FileExists(const std::string& path) override;
  std::unique_ptr<FileReader> OpenFile(const std::string& path) override;
  FileResult ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  FileResult ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) override;
  FileResult RemoveFile(const std::string& path) override;
  std::string ExecutableFolder() override;
  bool FolderWritable(const std::string& folder) override;
  FileResult MakeFolder(const std::string& folder) override;
  std::string ConfigFolder() override;
};

}  // namespace brellix
