#pragma once
// The target the Wayland tests type into: foot running a shell that puts the
// terminal in raw mode without echo and writes every byte it receives into a
// file, so a key arrives as the bytes the terminal sends for it (Enter as CR,
// Backspace as 0x7F).

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace brellix::wayland_test {

// foot's command line for a target with this app id, also its window title,
// that writes into the file.
std::vector<std::string> TargetTerminalCommand(const std::string& appId, const std::filesystem::path& received);
// True once the target's shell has set its terminal up.
bool TargetTerminalReady(const std::filesystem::path& received);
// Waits until the file holds at least the count of bytes, or until the
// timeout, then for the quiet time more; returns every byte in it. A quiet
// time longer than the compositor's key-repeat delay shows a key left down as
// repeated characters, and letters typed late as extra ones.
std::string WaitForFileBytes(const std::filesystem::path& path, std::size_t count, std::chrono::milliseconds timeout,
                             std::chrono::milliseconds quiet);

}  // namespace brellix::wayland_test
