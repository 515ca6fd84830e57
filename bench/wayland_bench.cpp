// Typing throughput into foot under headless sway: our virtual-keyboard sender
// beside `wtype` (another virtual-keyboard typist), for a 1000-character ASCII
// text and a 200-character kana text (full-width and half-width); characters per second until the last has
// arrived, and characters lost. Then the cost of one evdev sample over 1 and 8
// idle FIFO devices, beside one bare non-blocking read() of an idle FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/key_sequence.h"
#include "platform/evdev/evdev_key_state.h"
#include "platform/wayland/virtual_keyboard_sender.h"
#include "sway_desktop.h"
#include "typing_texts.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using brellix::bench::AsciiText;
using brellix::bench::CharactersLost;
using brellix::bench::CountCharacters;
using brellix::bench::KanaText;
using brellix::wayland_test::SwayDesktop;
constexpr int kSamples = 200000;

struct Figures {
  double charsPerSecond;
  std::size_t lost;
};

template <typename TypeIt>
Figures Measure(SwayDesktop& desktop, const std::string& text, TypeIt type) {
  desktop.StartTarget();
  const auto start = Clock::now();
  type();
  const auto deadline = start + std::chrono::seconds(60);
  while (desktop.Received().size() < text.size() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // stragglers
  return {static_cast<double>(CountCharacters(text)) / seconds, CharactersLost(text, desktop.Received())};
}

template <typename Sample>
double MicrosecondsPer(Sample sample) {
  const auto start = Clock::now();
  for (int i = 0; i < kSamples; ++i) sample();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kSamples;
}

void SamplerFigures() {
  const fs::path folder = fs::temp_directory_path() / ("brellix-evdev-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::vector<std::string> paths;
  std::vector<int> writers;
  for (int i = 0; i < 8; ++i) {
    paths.push_back((folder / ("event" + std::to_string(i))).string());
    mkfifo(paths.back().c_str(), 0600);
  }
  for (const std::size_t count : {std::size_t{1}, std::size_t{8}}) {
    auto opened = brellix::EvdevKeyState::OpenPaths({paths.begin(), paths.begin() + static_cast<long>(count)});
    for (std::size_t i = 0; i < count; ++i) writers.push_back(open(paths[i].c_str(), O_WRONLY | O_NONBLOCK));
    std::printf("%-34s %8.2f us\n", ("evdev Sample(), " + std::to_string(count) + " idle devices").c_str(),
                MicrosecondsPer([&] { opened.sampler->Sample(); }));
    for (int fd : writers) close(fd);
    writers.clear();
  }
  const int reader = open(paths[0].c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = open(paths[0].c_str(), O_WRONLY | O_NONBLOCK);
  char byte = 0;
  std::printf("%-34s %8.2f us\n", "bare read() of one idle FIFO",
              MicrosecondsPer([&] { [[maybe_unused]] ssize_t r = read(reader, &byte, 1); }));
  close(writer);
  close(reader);
  fs::remove_all(folder);
}

}  // namespace

int main() {
  SwayDesktop desktop;
  auto opened = brellix::VirtualKeyboardSender::Open(desktop.SocketPath());
  if (!opened.sender) {
    std::fprintf(stderr, "%s\n", opened.error.c_str());
    return 1;
  }
  std::printf("%-28s %12s %8s\n", "text / typist", "chars/s", "lost");
  for (const auto& [name, text] : {std::pair{"ASCII 1000", AsciiText(1000)}, std::pair{"kana 200", KanaText(200)}}) {
    const Figures ours = Measure(desktop, text, [&] { brellix::SendKeys(*opened.sender, text); });
    const Figures wtype = Measure(desktop, text, [&] {
      brellix::e2e::ChildProcess::Spawn({"wtype", text}, {"WAYLAND_DISPLAY=" + desktop.SocketPath()}).Wait();
    });
    std::printf("%-28s %12.0f %8zu\n", (std::string(name) + " / brellix").c_str(), ours.charsPerSecond, ours.lost);
    std::printf("%-28s %12.0f %8zu\n", (std::string(name) + " / wtype").c_str(), wtype.charsPerSecond, wtype.lost);
  }
  SamplerFigures();
  return 0;
}
