#include "platform/fake/fake_file_system.h"

namespace brellix {
namespace {

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

bool FakeFileSystem::FileExists(const std::string& path) { return files.contains(path); }

std::unique_ptr<FileReader> FakeFileSystem::OpenFile(const std::string& path) {
  const auto found = files.find(path);
  if (found == files.end() || unreadable.contains(path)) return nullptr;
  return std::make_unique<MemoryReader>(found->second);
}

FileResult FakeFileSystem::ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ++replaceCalls;
  if (!replaceFailure.empty()) return {false, replaceFailure};
  if (replaceFailureOf) {
    Reason failure = replaceFailureOf(path);
    if (!failure.empty()) return {false, std::move(failure)};
  }
  files[path] = bytes;
  unreadable.erase(path);
  return {};
}

FileResult FakeFileSystem::ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) {
  if (unreadable.contains(path)) {
    ++replaceCalls;
    return {false, "unreadable"};
  }
  std::vector<std::uint8_t> bytes = head;
  const auto found = files.find(path);
  if (found != files.end() && found->second.size() > head.size()) {
    bytes.insert(bytes.end(), found->second.begin() + static_cast<std::ptrdiff_t>(head.size()), found->second.end());
  }
  return ReplaceContents(path, bytes);
}

FileResult FakeFileSystem::RemoveFile(const std::string& path) {
  ++deleteCalls;
  if (!deleteFailure.empty()) return {false, deleteFailure};
  files.erase(path);
  unreadable.erase(path);
  return {};
}

std::string FakeFileSystem::ExecutableFolder() { return executableFolder; }

bool FakeFileSystem::FolderWritable(const std::string& folder) {
  return writableFolders.contains(WithoutTrailingSlash(folder));
}

FileResult FakeFileSystem::MakeFolder(const std::string&) { return {}; }

std::string FakeFileSystem::ConfigFolder() { return configFolder; }

}  // namespace brellix
