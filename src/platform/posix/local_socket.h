#pragma once
// A Unix stream socket at a path in the file system, for the one-program guard:
// the running program listens, and a later start connects and goes. The
// connection is the whole message; nothing is written or read on it.

#include <chrono>
#include <optional>
#include <string>

#include "platform/posix/descriptor.h"

namespace brellix {

class LocalListener {
 public:
  // Listens at `path`, in place of any file there (the socket of a run that
  // ended without removing it). The socket is the user's alone (mode 0700) from
  // the moment it can be reached. Empty when it cannot be made.
  static std::optional<LocalListener> Listen(const std::string& path);
  // Closes the socket and removes its file.
  ~LocalListener();
  LocalListener(LocalListener&& other) noexcept = default;
  LocalListener& operator=(LocalListener&& other) noexcept;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // The listening socket, readable while a connection waits; never blocks.
  int Handle() const { return socket_.get(); }
  // Accepts and closes every connection waiting now; how many there were.
  int AcceptWaiting();

 private:
  LocalListener(Descriptor socket, std::string path) : socket_(std::move(socket)), path_(std::move(path)) {}
  void Close();

  Descriptor socket_;
  std::string path_;
};

// Connects to the listener at `path` and closes the connection at once, trying
// again until `limit` has passed (the listener may be about to listen); false
// when none could be reached in that time.
bool ReachLocalListener(const std::string& path, std::chrono::milliseconds limit);

}  // namespace brellix
