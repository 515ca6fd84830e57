// Typing throughput into foot under headless sway: our virtual-keyboard sender
// beside `wtype` (another virtual-keyboard typist), for a 1000-character ASCII
// text and a 200-character kana text (full-width and half-width); characters per second until the last has
// arrived, and characters lost; each also through the send thread, as the
// program types (its windows' turns left out), and a text keyed one character
// a send, as Morse is, both ways. Then the cost of one evdev sample over 1 and 8
// idle FIFO devices, beside one bare non-blocking read() of an idle FIFO.
// With --pace-sweep [keys per ms...]: a 31,000-character text typed into foot
// at a range of paces, to see where sway starts dropping foot (text lost, foot
// gone); --pace-sweep-qt the same into a Qt Wayland window.
// With --stall-capacity [batch...]: how many keys sway holds for a stopped
// client, by the size of the writes; with --stall-survival keys-per-second
// allowance batch stall-ms...: the long text at that pace, the target stopped
// once for each stall.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/key_sequence.h"
#include "platform/background_key_sender.h"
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

// Long enough for the sender's pace to build its whole allowance up again, so
// that each row starts as a first send does, whatever the row before it typed.
constexpr auto kAllowanceBuildsUp = std::chrono::milliseconds(
    1000 * brellix::kVirtualKeyboardPace.allowance / brellix::kVirtualKeyboardPace.keysPerSecond + 100);

template <typename TypeIt>
Figures Measure(SwayDesktop& desktop, const std::string& text, TypeIt type,
                SwayDesktop::Target target = SwayDesktop::Target::Terminal) {
  std::this_thread::sleep_for(kAllowanceBuildsUp);
  desktop.StartTarget(target);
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

// The windows' turns during a send are the program's, not the typing's.
class NoEvents final : public brellix::EventPump {
 public:
  void PumpEvents() override {}
};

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

// The long text of the pace figures: 31 runs of 1,000 of one letter or digit.
std::string LongText() {
  std::string text;
  const std::string signs = "abcdefghijklmnopqrstuvwxyz01234";
  for (char c : signs) text += std::string(1000, c);
  return text;
}

// A target still there takes one more key.
bool StillConnected(SwayDesktop& desktop, brellix::KeySender& sender) {
  const std::string before = desktop.Received();
  brellix::SendKeys(sender, "z");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return desktop.Received().size() == before.size() + 1;
}

// Each pace is a count of keys per millisecond (0: unpaced), written a millisecond's keys at a time.
void PaceSweep(SwayDesktop& desktop, SwayDesktop::Target target, const std::vector<unsigned>& bursts) {
  const std::string text = LongText();
  std::printf("%-22s %10s %8s %s\n", "pace (keys per ms)", "chars/s", "lost", "target after");
  for (const unsigned burst : bursts) {
    const brellix::KeyPace pace{burst * 1000, burst, std::max(burst, 1U)};  // no allowance beyond one batch
    auto opened = brellix::VirtualKeyboardSender::Open(desktop.SocketPath(), pace);
    if (!opened.sender) {
      std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
      return;
    }
    const Figures figures = Measure(desktop, text, [&] { brellix::SendKeys(*opened.sender, text); }, target);
    const std::string name = burst == 0 ? std::string("unpaced") : std::to_string(burst) + " / 1";
    std::printf("%-22s %10.0f %8zu %s\n", name.c_str(), figures.charsPerSecond, figures.lost,
                StillConnected(desktop, *opened.sender) ? "connected" : "gone");
    std::fflush(stdout);
  }
}

// How many keys sway holds for a client that reads none: the target stopped
// (SIGSTOP), `count` keys sent in writes of `batch` keys, one write every 2 ms
// (so sway passes each on by itself), then the target let go on. The largest
// count the target survives, for each batch size.
void StallCapacity(SwayDesktop& desktop, const std::vector<unsigned>& batches) {
  std::printf("%-8s %s\n", "batch", "keys held for a stopped client (survived / dropped)");
  for (const unsigned batch : batches) {
    auto opened = brellix::VirtualKeyboardSender::Open(desktop.SocketPath(), {batch * 500, batch, batch});
    if (!opened.sender) {
      std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
      return;
    }
    std::printf("%-8u", batch);
    for (const unsigned count : {100U, 200U, 300U, 400U, 600U, 800U, 1200U, 1600U, 2400U, 3200U, 4000U, 4800U}) {
      desktop.StartTarget();
      desktop.FreezeTarget(true);
      brellix::SendKeys(*opened.sender, std::string(count, 'a'));
      desktop.FreezeTarget(false);
      desktop.WaitForReceived(std::string(count, 'a'), std::chrono::seconds(5), std::chrono::milliseconds(100));
      const bool whole = desktop.Received().size() == count;
      const bool connected = StillConnected(desktop, *opened.sender);
      std::printf(" %u:%s", count, whole && connected ? "ok" : "DROPPED");
      std::fflush(stdout);
      if (!connected) break;
    }
    std::printf("\n");
  }
}

// The long text at the given pace, with the target stopped for each of the
// stalls in turn (ms) once a second of it has gone: whether it survives.
void StallSurvival(SwayDesktop& desktop, brellix::KeyPace pace, const std::vector<unsigned>& stalls) {
  const std::string text = LongText();
  auto opened = brellix::VirtualKeyboardSender::Open(desktop.SocketPath(), pace);
  if (!opened.sender) {
    std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
    return;
  }
  std::printf("pace %u keys/s, allowance %u, batch %u\n", pace.keysPerSecond, pace.allowance, pace.batch);
  for (const unsigned stall : stalls) {
    desktop.StartTarget();
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      desktop.FreezeTarget(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(stall));
      desktop.FreezeTarget(false);
    });
    const auto start = Clock::now();
    brellix::SendKeys(*opened.sender, text);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stopper.join();
    desktop.WaitForReceived(text, std::chrono::seconds(20), std::chrono::milliseconds(100));
    const std::size_t lost = CharactersLost(text, desktop.Received());
    std::printf("  stall %5u ms: sent in %.1f s, lost %zu, %s\n", stall, seconds, lost,
                StillConnected(desktop, *opened.sender) ? "connected" : "gone");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  SwayDesktop desktop;
  std::vector<unsigned> numbers;
  for (int i = 2; i < argc; ++i) numbers.push_back(static_cast<unsigned>(std::stoul(argv[i])));
  if (argc > 1 && std::string(argv[1]) == "--stall-capacity") {
    StallCapacity(desktop, numbers.empty() ? std::vector<unsigned>{1, 4, 16, 64} : numbers);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--stall-survival" && numbers.size() >= 4) {
    const brellix::KeyPace pace{numbers[0], numbers[1], numbers[2]};
    StallSurvival(desktop, pace, {numbers.begin() + 3, numbers.end()});
    return 0;
  }
  if (argc > 1 && std::string(argv[1]).rfind("--pace-sweep", 0) == 0) {
    const auto target = std::string(argv[1]) == "--pace-sweep-qt" ? SwayDesktop::Target::QtWindow
                                                                  : SwayDesktop::Target::Terminal;
    std::vector<unsigned> bursts = numbers;
    if (bursts.empty()) bursts = {0, 64, 32, 16, 8, 4, 2};
    PaceSweep(desktop, target, bursts);
    return 0;
  }
  auto opened = brellix::VirtualKeyboardSender::Open(desktop.SocketPath());
  if (!opened.sender) {
    std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
    return 1;
  }
  std::printf("%-34s %12s %8s\n", "text / typist", "chars/s", "lost");
  NoEvents noEvents;
  brellix::BackgroundKeySender offThread(*opened.sender, noEvents);
  const auto row = [](const std::string& name, const Figures& figures) {
    std::printf("%-34s %12.0f %8zu\n", name.c_str(), figures.charsPerSecond, figures.lost);
  };
  for (const auto& [name, text] : {std::pair{"ASCII 1000", AsciiText(1000)}, std::pair{"kana 200", KanaText(200)}}) {
    row(std::string(name) + " / brellix", Measure(desktop, text, [&] { brellix::SendKeys(*opened.sender, text); }));
    row(std::string(name) + " / brellix, send thread",
        Measure(desktop, text, [&] { brellix::SendKeys(offThread, text); }));
    row(std::string(name) + " / wtype", Measure(desktop, text, [&] {
          brellix::e2e::ChildProcess::Spawn({"wtype", text}, {"WAYLAND_DISPLAY=" + desktop.SocketPath()}).Wait();
        }));
  }
  // One character a send, as keyed Morse arrives: the cost of a send's own
  // round trip, and of the hand-over to the send thread.
  const std::string letters = AsciiText(200);
  const auto oneBySend = [&](brellix::KeySender& sender) {
    for (const char letter : letters) brellix::SendKeys(sender, std::string(1, letter));
  };
  row("ASCII 200, a send each / brellix", Measure(desktop, letters, [&] { oneBySend(*opened.sender); }));
  row("ASCII 200, a send each / send thread", Measure(desktop, letters, [&] { oneBySend(offThread); }));
  SamplerFigures();
  return 0;
}
