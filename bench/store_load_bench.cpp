// store_load_bench
// Loads settings and custom code files of several sizes, each in a child process
// of its own, and reports the time and the growth of peak resident memory; as a
// reference, the same for reading the whole file into memory.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "store/all_settings.h"
#include "store/custom_codes.h"
#include "store/settings.h"
#include "store/store_test_support.h"

namespace {

namespace fs = std::filesystem;

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs `work` in a child and prints its time and peak memory growth.
void Measure(const char* what, const std::function<void()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    const long before = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long grown = PeakKilobytes() - before;
    dprintf(pipeFds[1], "%-58s %10.2f ms %10ld KiB\n", what, ms, grown);
    _exit(0);
  }
  close(pipeFds[1]);
  char buffer[256];
  const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  if (n > 0) std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout);
}

void WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() == 1) std::puts("");
}

void MakeFile(const std::string& path, const std::vector<char>& head, std::uintmax_t size, bool sparse) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  if (!sparse) {
    std::vector<char> zeros(1 << 20);
    for (std::uintmax_t left = size - head.size(); left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, zeros.size()));
      out.write(zeros.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  out.close();
  fs::resize_file(path, size);
}

}  // namespace

int main() {
  const brellix::testing::TempFolder folder;
  if (folder.path().empty()) return 1;
  brellix::testing::FolderFileSystem files(folder.path().string());
  const std::string settings = folder.File("wendix.dat");
  const std::string codes = folder.File("custom.dat");
  constexpr std::uintmax_t k100MB = 100ull << 20;
  constexpr std::uintmax_t k100GB = 100ull << 30;

  std::printf("%-58s %13s %14s\n", "case", "time", "peak growth");
  for (const bool sparse : {false, true}) {
    const std::uintmax_t size = sparse ? k100GB : k100MB;
    const std::string label = sparse ? "100 GB sparse" : "100 MB";
    MakeFile(settings, std::vector<char>(18, 1), size, sparse);
    Measure(("LoadSettings, " + label).c_str(), [&] {
      brellix::Settings s;
      brellix::LoadSettings(s, files);
    });
    Measure(("SaveSettings, " + label + " (tail copied)").c_str(),
            [&] { brellix::SaveSettings(brellix::kFirstRunSettings, files); });
    // The options dialog's OK when brellix.ini refuses its write: wendix.dat is
    // written, then put back, its tail copied twice.
    const std::string extras = folder.File("brellix.ini");
    std::ofstream(extras) << "AdaptiveTiming=0\n";
    fs::permissions(extras, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Measure(("SaveAllSettings, " + label + " (ini refused, put back)").c_str(), [&] {
      brellix::ExtraSettings before;
      brellix::LoadExtraSettings(before, files);
      brellix::ExtraSettings chosen = before;
      chosen.AdaptiveTiming = true;
      brellix::SaveAllSettings(brellix::kFirstRunSettings, before, chosen, files);
    });
    fs::remove(extras);
    if (!sparse) Measure(("reference: whole file read, " + label).c_str(), [&] { WholeFile(settings); });
    fs::remove(settings);

    MakeFile(codes, {1, 0, 1, 0x2D, 1, 0x61}, size, sparse);
    Measure(("LoadCustomCodes, " + label).c_str(), [&] {
      brellix::CustomCodeTable t;
      brellix::LoadCustomCodes(t, files);
    });
    if (!sparse) Measure(("reference: whole file read, " + label).c_str(), [&] { WholeFile(codes); });
    fs::remove(codes);
  }

  // The largest file a count can need: 32,767 entries of 255-byte code and text.
  std::vector<char> full{static_cast<char>(0xFF), 0x7F};
  for (int i = 0; i < 32767; ++i) {
    full.push_back(static_cast<char>(255));
    full.insert(full.end(), 255, '-');
    full.push_back(static_cast<char>(255));
    full.insert(full.end(), 255, 'a');
  }
  MakeFile(codes, full, full.size(), false);
  Measure("LoadCustomCodes, largest file (16 MB, 32,767 entries)", [&] {
    brellix::CustomCodeTable t;
    brellix::LoadCustomCodes(t, files);
  });
  Measure("reference: whole file read, 16 MB", [&] { WholeFile(codes); });

  // The same with every text of 127 double-byte characters and "a": each such text
  // is also encoded again, to learn whether it saves back as it was read.
  std::vector<char> kanji{static_cast<char>(0xFF), 0x7F};
  for (int i = 0; i < 32767; ++i) {
    kanji.push_back(static_cast<char>(255));
    kanji.insert(kanji.end(), 255, '-');
    kanji.push_back(static_cast<char>(255));
    for (int k = 0; k < 127; ++k) kanji.insert(kanji.end(), {static_cast<char>(0x8E), static_cast<char>(0x9A)});
    kanji.push_back('a');
  }
  MakeFile(codes, kanji, kanji.size(), false);
  Measure("LoadCustomCodes, largest file of double-byte texts", [&] {
    brellix::CustomCodeTable t;
    brellix::LoadCustomCodes(t, files);
  });
  return 0;
}
