#pragma once
// One running program per user and desktop session: a lock file (QLockFile) and
// a local socket in the user's runtime folder. A second start connects to the
// socket, which asks the first program to come forward.
//
// The session is part of both names, so programs on other displays of the same
// user (each X display or Wayland display is a desktop of its own) do not see
// each other.

#include <QLockFile>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/local_socket.h"

namespace brellix {

// The session part of the names for an X display name: ":3", ":3.1" and
// "unix:3" give "x11-3"; "host:10.0" gives "x11-host_10". Only [A-Za-z0-9_-].
std::string X11SessionKey(const std::string& displayName);
// The session part for a Wayland display (the WAYLAND_DISPLAY value):
// "wayland-1" gives "wayland-wayland-1"; of an absolute socket path only the
// socket's name counts; "" is the default display "wayland-0".
std::string WaylandSessionKey(const std::string& waylandDisplay);

// The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is an absolute
// private folder of the user's own; else <cache>/brellix/instance-<host> in the
// user's own cache folder ($XDG_CACHE_HOME, else ~/.cache), where no other user
// can make it first, made with mode 0700 and used only while it is the user's
// and private. "" when neither is.
QString InstanceFolder();

// Removes the lock and the socket that this process holds, for an end that
// runs no destructor (exit(), _exit()); safe from any thread. Claim() has it run
// at exit().
void RemoveClaimedFiles();

// How long a second start tries to reach the running program, which may be
// between taking the lock and listening.
inline constexpr std::chrono::milliseconds kInstanceAnswerLimit{5000};

class QtSingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Outcome {
    First,        // this program runs; activationRequested() tells of later starts
    AnotherRuns,  // the running program was asked to come forward
    NoAnswer,     // a program holds the lock but does not answer
    Unavailable,  // no lock could be made; this program runs on its own
  };

  // `folder` is where the lock and the socket go (InstanceFolder() for the program).
  QtSingleInstance(QString folder, const std::string& sessionKey,
                   std::chrono::milliseconds answerLimit = kInstanceAnswerLimit);
  ~QtSingleInstance() override;

  Outcome Claim();
  // The lock file and the listening socket.
  QString LockPath() const { return lockPath_; }
  QString ServerPath() const { return serverPath_; }

 signals:
  // A second start asked this program to show its window.
  void activationRequested();

 private:
  bool AskRunningProgram();

  std::chrono::milliseconds answerLimit_;
  QString lockPath_;
  QString serverPath_;
  std::unique_ptr<QLockFile> lock_;
  std::optional<LocalListener> listener_;
  std::unique_ptr<QSocketNotifier> listening_;  // wakes the event loop when a start connects
};

}  // namespace brellix
