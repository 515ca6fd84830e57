#pragma once
// Small helpers for the store tests: byte literals and a real folder of one's own.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// The system's own file facility, which the tests that need real files use.
#ifdef _WIN32
#include "platform/win32/win32_file_system.h"
namespace brellix::testing {
using SystemFileSystem = Win32FileSystem;
}
#else
#include "platform/posix/posix_file_system.h"
namespace brellix::testing {
using SystemFileSystem = PosixFileSystem;
}
#endif

namespace brellix::testing {

using Bytes = std::vector<std::uint8_t>;

// "01 00 A5" -> {0x01, 0x00, 0xA5}
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  return bytes;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The longest string a length byte can announce, in code page 932: 127 times
// "字" (8E 9A) and "a", 255 bytes.
inline Bytes LongestDoubleByteText() {
  Bytes bytes;
  for (int i = 0; i < 127; ++i) bytes.insert(bytes.end(), {0x8E, 0x9A});
  bytes.push_back(0x61);
  return bytes;
}

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    // A name no other folder has (create_directory makes it only when it is new).
    std::random_device seed;
    std::mt19937 names(seed());
    for (;;) {
      path_ = std::filesystem::temp_directory_path() / ("brellix-store-" + std::to_string(names()));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) break;
      if (error) throw std::filesystem::filesystem_error("no temporary folder", path_, error);
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real file facility, with the program's folder put where the test wants it
// and a configuration folder of the test's own ("" when none is given: unknown).
class FolderFileSystem : public SystemFileSystem {
 public:
  explicit FolderFileSystem(std::string folder, std::string config = {})
      : folder_(std::move(folder)), config_(std::move(config)) {}
  std::string ExecutableFolder() override { return folder_; }
  std::string ConfigFolder() override { return config_; }

 private:
  std::string folder_;
  std::string config_;
};

}  // namespace brellix::testing
