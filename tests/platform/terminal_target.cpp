#include "terminal_target.h"

#include <thread>

#include "harness.h"

namespace brellix::wayland_test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kPollStep{20};

fs::path ReadyMarker(const fs::path& received) { return received.string() + ".ready"; }

}  // namespace

std::vector<std::string> TargetTerminalCommand(const std::string& appId, const fs::path& received) {
  return {"foot", "--app-id=" + appId, "--title=" + appId, "--log-level=error", "/bin/sh", "-c",
          "stty raw -echo && : > \"$1.ready\" && exec cat > \"$1\"", "sh", received.string()};
}

bool TargetTerminalReady(const fs::path& received) { return fs::exists(ReadyMarker(received)); }

std::string WaitForFileBytes(const fs::path& path, std::size_t count, milliseconds timeout, milliseconds quiet) {
  const auto deadline = SteadyClock::now() + timeout;
  while (e2e::ReadWholeFile(path).size() < count && SteadyClock::now() < deadline) std::this_thread::sleep_for(kPollStep);
  std::this_thread::sleep_for(quiet);
  return e2e::ReadWholeFile(path);
}

}  // namespace brellix::wayland_test
