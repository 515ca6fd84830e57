#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/descriptor.h"

namespace brellix {
namespace {

constexpr int kTempNameAttempts = 100;
constexpr std::size_t kReadChunk = 64 * 1024;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A short reason for the user, with the path it concerns on a second line.
FileResult Failure(int error, const std::string& path) {
  std::string reason;
  switch (error) {
    case EACCES:
    case EPERM:
      reason = "ﾌｫﾙﾀﾞに書き込む権限がありません。";
      break;
    case EROFS:
      reason = "ﾌｫﾙﾀﾞは読み取り専用です。";
      break;
    case ENOSPC:
    case EDQUOT:
      reason = "ﾃﾞｨｽｸの空きが足りません。";
      break;
    case EFBIG:
      reason = "ﾌｧｲﾙが大きすぎます。";
      break;
    case ENOENT:
    case ENOTDIR:
      reason = "ﾌｫﾙﾀﾞが見つかりません。";
      break;
    case EISDIR:
      reason = "同じ名前のﾌｫﾙﾀﾞがあります。";
      break;
    case EIO:
      reason = "ﾃﾞｨｽｸの読み書きに失敗しました。";
      break;
    default:
      reason = std::string("ﾌｧｲﾙを書き込めませんでした（") + std::strerror(error) + "）。";
      break;
  }
  return {false, reason + "\n" + path};
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the
// new contents are in place by then, so that is not a failure of the save.
void SyncFolder(const std::string& folder) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

bool PosixFileSystem::FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<std::uint8_t>> PosixFileSystem::ReadFile(const std::string& path) {
  // O_NONBLOCK so that a FIFO put in the file's place cannot hang the program.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

FileResult PosixFileSystem::ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    temp = folder + "/." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    // 0666 less the umask, as for any new file; an old file's mode is copied below.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Failure(errno, folder + "/");
  }
  if (fd < 0) return Failure(EEXIST, folder + "/");
  Descriptor file(fd);

  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(file.get(), old.st_mode & 07777);

  int error = 0;
  if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0) error = errno;
  if (!file.Close() && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Failure(error, path);
  }
  SyncFolder(folder);
  return {};
}

FileResult PosixFileSystem::DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return Failure(errno, path);
}

std::string PosixFileSystem::ExecutableFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) break;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      // The kernel marks an executable replaced since it started.
      constexpr std::string_view kDeleted = " (deleted)";
      if (buffer.ends_with(kDeleted)) buffer.resize(buffer.size() - kDeleted.size());
      return FolderOf(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return {};
  cwd.resize(std::strlen(cwd.c_str()));
  return cwd;
}

}  // namespace brellix
