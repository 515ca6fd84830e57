#include "platform/qt/qt_single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cstdlib>
#include <cstring>

namespace brellix {
namespace {

bool OwnPrivateFolder(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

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
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::string base;
  std::size_t madeFrom = 1;  // where the parts this may make begin: never the home itself
  if (cache != nullptr && cache[0] == '/') {
    base = cache;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.cache";
    madeFrom = std::strlen(home) + 1;
  } else {
    return {};
  }
  std::array<char, 256> host{};
  if (::gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
  const std::string own = base + "/brellix/instance-" + PlainKey(host.data());
  // Every missing part private, as a cache folder should be; the last is checked after.
  for (std::size_t slash = own.find('/', madeFrom); slash != std::string::npos; slash = own.find('/', slash + 1)) {
    ::mkdir(own.substr(0, slash).c_str(), 0700);
  }
  ::mkdir(own.c_str(), 0700);
  return OwnPrivateFolder(QByteArray::fromStdString(own)) ? QString::fromLocal8Bit(own.c_str()) : QString();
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
  listening_.reset();
  listener_.reset();  // the socket first: a start that finds the lock free finds no socket of this run
  if (lock_->isLocked()) lock_->unlock();
}

QtSingleInstance::Outcome QtSingleInstance::Claim() {
  if (lock_->tryLock(0)) {
    listener_ = LocalListener::Listen(QFile::encodeName(serverPath_).toStdString());
    if (!listener_) return Outcome::Unavailable;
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
