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

// foot's command line for a target with this app id that writes into the file.
std::vector<std::string> TargetTerminalCommand(const std::string& appId, const std::filesystem::path& received);
// True once the target's shell has set its terminal up.
bool TargetTerminalReady(const std::filesystem::path& received);
// Waits until the file holds at least the count of bytes and a settle time has
// passed with nothing more, or until the timeout; returns every byte in it.
// The settle time is longer than a compositor's key-repeat delay (600 ms), so
// a key left down would show as repeated characters.
std::string WaitForFileBytes(const std::filesystem::path& path, std::size_t count, std::chrono::milliseconds timeout);

}  // namespace brellix::wayland_test
