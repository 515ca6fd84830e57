#include "platform/qt/qt_single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace brellix {
namespace {

// A folder on the way to the guard's: no other user can rename, remove or
// replace what is in it. It is the user's or root's, and writable by no one
// else unless sticky (there only an entry's owner may rename it, as in /tmp).
bool OthersCannotMoveItsEntries(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// Every folder that leads to `path`, as named and as the symbolic links on the
// way really lead, passes the test above: no other user can move the path.
bool OthersCannotMovePath(const std::string& path) {
  const auto eachFolderAbove = [](const std::string& named) {
    for (std::size_t slash = named.find('/', 1); slash != std::string::npos; slash = named.find('/', slash + 1)) {
      if (!OthersCannotMoveItsEntries(named.substr(0, slash).c_str())) return false;
    }
    return OthersCannotMoveItsEntries("/");
  };
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real != nullptr && eachFolderAbove(path) && eachFolderAbove(real.get());
}

// The guard's folder: the user's own, open to no one else, and no other user can move it.
bool OwnPrivateFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0 && OthersCannotMovePath(path);
}

// Makes the missing folders of `path` from the slash at `madeFrom` on, each
// private (0700), and only inside a folder that no other user can move things in.
void MakeMissingFolders(const std::string& path, std::size_t madeFrom) {
  for (std::size_t slash = path.find('/', madeFrom);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    struct stat info {};
    if (::lstat(part.c_str(), &info) != 0) {
      const std::size_t parent = part.rfind('/');
      if (!OthersCannotMoveItsEntries(parent == 0 ? "/" : part.substr(0, parent).c_str())) return;
      if (::mkdir(part.c_str(), 0700) != 0) return;
    }
    if (slash == std::string::npos) return;
  }
}

// The files of the claim this process holds. Qt and Xlib end the program with
// exit(1) when the X server goes away, and exit() runs no destructor of main's:
// an exit handler removes them then. Kept for good, as exit handlers
// may run while other static objects are already gone.
std::string* const heldSocket = new std::string;
std::string* const heldLock = new std::string;

}  // namespace

void RemoveClaimedFiles() {
  if (!heldSocket->empty()) ::unlink(heldSocket->c_str());
  if (!heldLock->empty()) ::unlink(heldLock->c_str());
}

namespace {

// Only [A-Za-z0-9_-]: the key goes into file names.
std::string PlainKey(std::string key) {
  for (char& c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) c = '_';
  }
  return key;
}

}  // namespace

std::string X11SessionKey(const std::string& displayName) {
  std::string host;
  std::string display = displayName;
  const std::size_t colon = displayName.rfind(':');
  if (colon != std::string::npos) {
    host = displayName.substr(0, colon);
    display = displayName.substr(colon + 1);
  }
  if (host == "unix") host.clear();  // the same server as the local one
  const std::size_t dot = display.find('.');
  if (dot != std::string::npos) display.resize(dot);  // screens of one display share a session
  return PlainKey("x11-" + (host.empty() ? display : host + "_" + display));
}

std::string WaylandSessionKey(const std::string& waylandDisplay) {
  std::string name = waylandDisplay.empty() ? std::string("wayland-0") : waylandDisplay;
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return PlainKey("wayland-" + name);
}

QString InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && OwnPrivateFolder(runtime)) return QString::fromLocal8Bit(runtime);
  // Not a name in the shared temporary folder: another user could make that
  // first. One folder per host, as a home may be shared between machines.
  std::array<char, 256> host{};
  if (::gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
  const std::string own = "/brellix/instance-" + PlainKey(host.data());
  // $XDG_CACHE_HOME, else, or where another user could move things there, ~/.cache.
  // Whether a folder is safe rests on owners and modes another user cannot change,
  // so every start of the user's comes to the same folder.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') {
    MakeMissingFolders(cache + own, 1);
    if (OwnPrivateFolder(cache + own)) return QString::fromLocal8Bit((cache + own).c_str());
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  const std::string folder = std::string(home) + "/.cache" + own;
  MakeMissingFolders(folder, std::strlen(home) + 1);  // never the home itself
  return OwnPrivateFolder(folder) ? QString::fromLocal8Bit(folder.c_str()) : QString();
}

QtSingleInstance::QtSingleInstance(QString folder, const std::string& sessionKey,
                                   std::chrono::milliseconds answerLimit)
    : answerLimit_(answerLimit) {
  const QString base = folder + QStringLiteral("/brellix-") + QString::fromStdString(sessionKey);
  lockPath_ = base + QStringLiteral(".lock");
  serverPath_ = base + QStringLiteral(".socket");
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // A running program's lock never grows stale with age; only the lock of a
  // process that is gone (a crashed run) is taken over.
  lock_->setStaleLockTime(0);
}

QtSingleInstance::~QtSingleInstance() {
  if (*heldLock == QFile::encodeName(lockPath_).toStdString()) {
    heldSocket->clear();
    heldLock->clear();
  }
  listening_.reset();
  listener_.reset();  // the socket first: a start that finds the lock free finds no socket of this run
  if (lock_->isLocked()) lock_->unlock();
}

QtSingleInstance::Outcome QtSingleInstance::Claim() {
  if (lock_->tryLock(0)) {
    listener_ = LocalListener::Listen(QFile::encodeName(serverPath_).toStdString());
    if (!listener_) return Outcome::Unavailable;
    static const bool removedAtExit = std::atexit(&RemoveClaimedFiles) == 0;
    if (removedAtExit) {
      *heldSocket = QFile::encodeName(serverPath_).toStdString();
      *heldLock = QFile::encodeName(lockPath_).toStdString();
    }
    listening_ = std::make_unique<QSocketNotifier>(listener_->Handle(), QSocketNotifier::Read);
    connect(listening_.get(), &QSocketNotifier::activated, this, [this] {
      // Each connection is one start's whole request.
      for (int asked = listener_->AcceptWaiting(); asked > 0; --asked) emit activationRequested();
    });
    return Outcome::First;
  }
  if (lock_->error() != QLockFile::LockFailedError) return Outcome::Unavailable;
  return AskRunningProgram() ? Outcome::AnotherRuns : Outcome::NoAnswer;
}

bool QtSingleInstance::AskRunningProgram() {
  return ReachLocalListener(QFile::encodeName(serverPath_).toStdString(), answerLimit_);
}

}  // namespace brellix
