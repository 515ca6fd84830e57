#pragma once
// An in-memory file facility whose failures a test sets up in advance.

#include <map>
#include <set>

#include "platform/file_system.h"

namespace brellix {

class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;  // path -> contents
  std::set<std::string> unreadable;                         // exist, but ReadFile fails
  std::string executableFolder = "/opt/brellix";
  std::string replaceFailure;  // when not empty, every ReplaceFile fails with it
  std::string deleteFailure;   // when not empty, every DeleteFile fails with it
  int replaceCalls = 0;
  int deleteCalls = 0;

  bool FileExists(const std::string& path) override;
  std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) override;
  FileResult ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  FileResult DeleteFile(const std::string& path) override;
  std::string ExecutableFolder() override;
};

}  // namespace brellix
