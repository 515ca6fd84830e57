#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/posix/descriptor.h"

namespace brellix {
namespace {

constexpr int kTempNameAttempts = 100;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kMostLinksFollowed = 40;  // as the kernel's own limit
constexpr std::string_view kTempSuffix = ".tmp";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A short reason for the user, with the path it concerns on a second line.
FileResult Failure(int error, const std::string& path) {
  switch (error) {
    case EACCES:
    case EPERM:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｫﾙﾀﾞに書き込む権限がありません。\n%1").With(path)};
    case EROFS:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｫﾙﾀﾞは読み取り専用です。\n%1").With(path)};
    case ENOSPC:
    case EDQUOT:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾃﾞｨｽｸの空きが足りません。\n%1").With(path)};
    case EFBIG:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙが大きすぎます。\n%1").With(path)};
    case ELOOP:
      return {false, BRELLIX_REASON("brellix::Reason", "ｼﾝﾎﾞﾘｯｸ ﾘﾝｸが循環しています。\n%1").With(path)};
    case ENOENT:
    case ENOTDIR:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｫﾙﾀﾞが見つかりません。\n%1").With(path)};
    case EISDIR:
      return {false, BRELLIX_REASON("brellix::Reason", "同じ名前のﾌｫﾙﾀﾞがあります。\n%1").With(path)};
    case EIO:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾃﾞｨｽｸの読み書きに失敗しました。\n%1").With(path)};
    default:
      // %1 the system's own words for the error.
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙを書き込めませんでした（%1）。\n%2")
                         .With(std::string(std::strerror(error)))
                         .With(path)};
  }
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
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

// The permission bits of the user's class (owner, group, others) allow writing.
// Root is held to them too: a file or folder marked read-only is meant so.
bool ModeAllowsWriting(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (info.st_gid == ::getegid()) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

// The file a path names once every symbolic link on it is followed, even when the
// last link points to nothing yet; the path itself when it is no link.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return std::nullopt;  // a loop of links
}

std::string TempPrefix(const std::string& name) { return "." + name + "."; }

// Removes the temporary files that an earlier save of the file left behind when it
// was killed. A save holds a lock on its temporary file while it lives, so a file
// that can be locked belongs to no running save.
void RemoveLeftTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = TempPrefix(name);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (!entryName.starts_with(prefix) || !entryName.ends_with(kTempSuffix)) continue;
    const std::string path = folder + "/" + std::string(entryName);
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// Copies the old file's bytes from `from` on into the new file at the same offsets,
// skipping holes, so a sparse file costs neither time nor disk. 0 or an errno.
int CopyTail(int oldFd, int newFd, off_t from, off_t size) {
  std::vector<std::uint8_t> chunk(kReadChunk);
  off_t pos = from;
  while (pos < size) {
    off_t data = ::lseek(oldFd, pos, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      if (errno != EINVAL) return errno;
      data = pos;  // the file system cannot tell holes: copy everything
    }
    off_t hole = ::lseek(oldFd, data, SEEK_HOLE);
    if (hole < 0) hole = size;
    for (pos = data; pos < hole;) {
      const std::size_t want = static_cast<std::size_t>(std::min<off_t>(hole - pos, static_cast<off_t>(chunk.size())));
      const ssize_t n = ::pread(oldFd, chunk.data(), want, pos);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;  // the file was cut meanwhile
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::pwrite(newFd, chunk.data() + done, static_cast<std::size_t>(n - done), pos + done);
        if (w < 0) {
          if (errno == EINTR) continue;
          return errno;
        }
        done += w;
      }
      pos += n;
    }
  }
  return ::ftruncate(newFd, size) == 0 ? 0 : errno;
}

// The reader of a regular file.
class PosixReader : public BufferedFileReader {
 public:
  PosixReader(Descriptor file, std::uint64_t size) : BufferedFileReader(size), file_(std::move(file)) {}

 protected:
  std::optional<std::size_t> ReadChunk(std::uint8_t* chunk) override {
    ssize_t n = 0;
    do {
      n = ::read(file_.get(), chunk, kChunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return std::nullopt;
    return static_cast<std::size_t>(n);
  }

 private:
  Descriptor file_;
};

// Writes the new contents of the file into a temporary file beside the file the
// path finally names (through any symbolic links), then renames it over that file.
// `fill` writes the contents into the temporary file and returns 0 or an errno; it
// is given the old file open for reading and its size, or -1 when there is none.
// Where the new contents keep the old file's tail, an old file that cannot be
// opened is left as it is and the replace fails.
FileResult Replace(const std::string& path, bool keepsTail,
                   const std::function<int(int fd, int oldFd, off_t oldSize)>& fill) {
  const std::optional<std::string> followed = FollowLinks(path);
  if (!followed) return Failure(ELOOP, path);
  const std::string& target = *followed;
  const std::string folder = FolderOf(target);
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  Descriptor old(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat present {};
  if (!old.valid() && keepsTail && ::stat(target.c_str(), &present) == 0) {
    return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙを読み込めません。\n%1").With(target)};
  }
  // A FIFO, socket or device under the name is the user's, not a file of ours to
  // replace; a folder is refused by the rename below.
  if (::lstat(target.c_str(), &present) == 0 && !S_ISREG(present.st_mode) && !S_ISDIR(present.st_mode)) {
    return {false, BRELLIX_REASON("brellix::Reason", "同じ名前でﾌｧｲﾙ以外のものがあります。\n%1").With(target)};
  }
  struct stat oldInfo {};
  const bool hasOld = old.valid() && ::fstat(old.get(), &oldInfo) == 0 && S_ISREG(oldInfo.st_mode);
  if (hasOld && !ModeAllowsWriting(oldInfo)) {
    return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙは書き込み禁止になっています。\n%1").With(target)};
  }

  RemoveLeftTemporaries(folder, name);
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    temp = folder + "/" + TempPrefix(name) + std::to_string(::getpid()) + "." + std::to_string(counter++) +
           std::string(kTempSuffix);
    // 0666 less the umask, as for any new file; an old file's mode is copied below.
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Failure(errno, folder + "/");
  }
  if (fd < 0) return Failure(EEXIST, folder + "/");
  Descriptor file(fd);
  // Held until the descriptor closes: a later save sees the file is not left over.
  ::flock(file.get(), LOCK_EX | LOCK_NB);
  if (hasOld) ::fchmod(file.get(), oldInfo.st_mode & 07777);

  int error = fill(file.get(), hasOld ? old.get() : -1, hasOld ? oldInfo.st_size : 0);
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  if (!file.Close() && error == 0) error = errno;
  if (error != 0) return Failure(error, target);
  SyncFolder(folder);
  return {};
}

}  // namespace

bool PosixFileSystem::FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::unique_ptr<FileReader> PosixFileSystem::OpenFile(const std::string& path) {
  // O_NONBLOCK so that a FIFO put in the file's place cannot hang the program.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  return std::make_unique<PosixReader>(std::move(file), static_cast<std::uint64_t>(info.st_size));
}

FileResult PosixFileSystem::ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return Replace(path, false,
                 [&](int fd, int, off_t) { return WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno; });
}

FileResult PosixFileSystem::ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) {
  return Replace(path, true, [&](int fd, int oldFd, off_t oldSize) {
    if (!WriteAll(fd, head.data(), head.size())) return errno;
    const auto headSize = static_cast<off_t>(head.size());
    return oldFd >= 0 && oldSize > headSize ? CopyTail(oldFd, fd, headSize, oldSize) : 0;
  });
}

FileResult PosixFileSystem::RemoveFile(const std::string& path) {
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

bool PosixFileSystem::FolderWritable(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // access() also sees a read-only mount, which the mode bits do not show.
  return ModeAllowsWriting(info) && ::access(folder.c_str(), W_OK) == 0;
}

FileResult PosixFileSystem::MakeFolder(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    // Private, as a configuration folder should be.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Failure(errno, part + "/");
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Failure(ENOTDIR, folder + "/");
  return {};
}

std::string PosixFileSystem::ConfigFolder() {
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  const passwd* user = ::getpwuid(::getuid());
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
    return std::string(user->pw_dir) + "/.config";
  }
  return {};
}

}  // namespace brellix
