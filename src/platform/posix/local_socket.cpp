#include "platform/posix/local_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace brellix {
namespace {

// Connections the system keeps waiting before they are accepted.
constexpr int kWaitingConnections = 50;
// How long one connect may wait for room among the waiting connections.
constexpr std::chrono::milliseconds kConnectAttempt{500};
// The pause between two tries while no program listens yet.
constexpr std::chrono::milliseconds kRetryPause{100};

// False when the path does not fit an address.
bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

Descriptor StreamSocket() { return Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

bool ConnectOnce(const sockaddr_un& address) {
  Descriptor socket = StreamSocket();
  if (!socket.valid()) return false;
  // A connect to a listener whose waiting connections are full blocks up to this.
  const timeval attempt{0, static_cast<suseconds_t>(std::chrono::microseconds(kConnectAttempt).count())};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &attempt, sizeof attempt);
  int result = 0;
  do {
    result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Removes a folder made for binding, and the socket left in it, when it goes.
class BindingFolder {
 public:
  explicit BindingFolder(std::string folder) : folder_(std::move(folder)) {}
  ~BindingFolder() {
    ::unlink(SocketPath().c_str());
    ::rmdir(folder_.c_str());
  }
  BindingFolder(const BindingFolder&) = delete;
  BindingFolder& operator=(const BindingFolder&) = delete;
  std::string SocketPath() const { return folder_ + "/s"; }

 private:
  std::string folder_;
};

}  // namespace

std::optional<LocalListener> LocalListener::Listen(const std::string& path) {
  sockaddr_un target{};
  if (!AddressOf(path, target)) return std::nullopt;
  // Bound in a private folder of its own beside the path, made the user's alone
  // and only then moved into place, so nobody else can connect in between.
  const std::size_t slash = path.rfind('/');
  std::string pattern = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/.bs-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const BindingFolder binding(pattern);
  sockaddr_un bound{};
  if (!AddressOf(binding.SocketPath(), bound)) return std::nullopt;

  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) return std::nullopt;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) return std::nullopt;
  if (::chmod(bound.sun_path, S_IRWXU) != 0) return std::nullopt;
  if (::listen(socket.get(), kWaitingConnections) != 0) return std::nullopt;
  // In place of the socket of a run that crashed, if there is one.
  if (::rename(bound.sun_path, path.c_str()) != 0) return std::nullopt;
  return LocalListener(std::move(socket), path);
}

LocalListener::~LocalListener() { Close(); }

void LocalListener::Close() {
  if (!socket_.valid()) return;  // moved from
  socket_.Reset();
  ::unlink(path_.c_str());
}

LocalListener& LocalListener::operator=(LocalListener&& other) noexcept {
  if (this != &other) {
    Close();
    socket_ = std::move(other.socket_);
    path_ = std::move(other.path_);
  }
  return *this;
}

int LocalListener::AcceptWaiting() {
  int accepted = 0;
  for (;;) {
    const int connection = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return accepted;  // EAGAIN: none waits now
    }
    ::close(connection);
    ++accepted;
  }
}

bool ReachLocalListener(const std::string& path, std::chrono::milliseconds limit) {
  sockaddr_un address{};
  if (!AddressOf(path, address)) return false;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < limit) {
    if (ConnectOnce(address)) return true;
    std::this_thread::sleep_for(kRetryPause);
  }
  return false;
}

}  // namespace brellix
