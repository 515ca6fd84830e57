#include "platform/fake/fake_file_system.h"

namespace brellix {

bool FakeFileSystem::FileExists(const std::string& path) { return files.contains(path); }

std::optional<std::vector<std::uint8_t>> FakeFileSystem::ReadFile(const std::string& path) {
  const auto found = files.find(path);
  if (found == files.end() || unreadable.contains(path)) return std::nullopt;
  return found->second;
}

FileResult FakeFileSystem::ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ++replaceCalls;
  if (!replaceFailure.empty()) return {false, replaceFailure};
  files[path] = bytes;
  unreadable.erase(path);
  return {};
}

FileResult FakeFileSystem::DeleteFile(const std::string& path) {
  ++deleteCalls;
  if (!deleteFailure.empty()) return {false, deleteFailure};
  files.erase(path);
  unreadable.erase(path);
  return {};
}

std::string FakeFileSystem::ExecutableFolder() { return executableFolder; }

}  // namespace brellix
