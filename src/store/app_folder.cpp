#include "store/app_folder.h"

namespace brellix {

std::string WithTrailingSlash(const std::string& folder) {
  if (folder.empty()) return "./";
  if (folder.back() == '/') return folder;
  return folder + '/';
}

std::string AppFolder(FileSystem& files) { return WithTrailingSlash(files.ExecutableFolder()); }

}  // namespace brellix
