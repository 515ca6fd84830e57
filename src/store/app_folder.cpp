/*
 * Chooses the folders for the program's data and help files by probing the file system on each
 * call. DataFolder and HelpFilePath share one test for an installed copy. Nothing is cached, so a
 * file that appears or vanishes can change the next answer.
 */
#include "store/app_folder.h"

namespace brellix {
namespace {

bool IsInstalledCopy(FileSystem& files, const std::string& programFolder) {
  return !files.FileExists(programFolder + kHelpFileName) &&
         files.FileExists(programFolder + kInstalledHelpFolder + kHelpFileName);
}

}  // namespace

std::string WithTrailingSlash(const std::string& folder) {
  if (folder.empty()) return "./";
  if (folder.back() == '/') return folder;
  return folder + '/';
}

std::string AppFolder(FileSystem& files) { return WithTrailingSlash(files.ExecutableFolder()); }

std::string DataFolder(FileSystem& files) {
  const std::string program = AppFolder(files);
  // Existing data files win before writability is asked, so they are still found in a read-only
  // program folder.
  if (files.FileExists(program + kSettingsFileName) || files.FileExists(program + kCustomCodeFileName)) {
    return program;
  }
  if (files.FolderWritable(program) && !IsInstalledCopy(files, program)) return program;
  const std::string config = files.ConfigFolder();
  if (config.empty()) return program;
  return WithTrailingSlash(config) + kConfigSubfolder;
}

std::string HelpFilePath(FileSystem& files, const std::string& fileName) {
  const std::string program = AppFolder(files);
  return IsInstalledCopy(files, program) ? program + kInstalledHelpFolder + fileName : program + fileName;
}

FileResult PrepareDataFolder(FileSystem& files, const std::string& folder) {
  // Compares text, so the folder needs the trailing slash DataFolder gives it.
  if (folder == AppFolder(files)) return {};
  return files.MakeFolder(folder);
}

}  // namespace brellix
