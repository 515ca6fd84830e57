// Typing throughput into xterm: our XTest sender beside `xdotool type --delay 0`,
// for a 1000-character ASCII text and a 200-character kana text. Reports
// characters per second (until the last character has arrived) and characters lost.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/key_sequence.h"
#include "harness.h"
#include "platform/x11/x11_session.h"
#include "typing_texts.h"

namespace {

using brellix::e2e::Desktop;
using Clock = std::chrono::steady_clock;
using brellix::bench::AsciiText;
using brellix::bench::CharactersLost;
using brellix::bench::CountCharacters;
using brellix::bench::KanaText;

struct Figures {
  double charsPerSecond;
  std::size_t lost;
};

template <typename TypeIt>
Figures Measure(Desktop& desktop, const std::string& text, TypeIt type) {
  desktop.ClearReceived();
  const auto start = Clock::now();
  type();
  desktop.WaitForReceived(text, std::chrono::seconds(60));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // stragglers
  return {static_cast<double>(CountCharacters(text)) / seconds, CharactersLost(text, desktop.Received())};
}

}  // namespace

int main() {
  Desktop desktop;
  auto opened = brellix::X11Session::Open(desktop.DisplayName());
  if (!opened.session) {
    std::fprintf(stderr, "%s\n", opened.error.c_str());
    return 1;
  }
  brellix::KeySender& sender = opened.session->Sender();
  std::printf("%-28s %12s %8s\n", "text / typist", "chars/s", "lost");
  for (const auto& [name, text] : {std::pair{"ASCII 1000", AsciiText(1000)}, std::pair{"kana 200", KanaText(200)}}) {
    const Figures ours = Measure(desktop, text, [&] { brellix::SendKeys(sender, text); });
    const Figures xdotool =
        Measure(desktop, text, [&] { desktop.Run({"xdotool", "type", "--delay", "0", text}); });
    std::printf("%-28s %12.0f %8zu\n", (std::string(name) + " / brellix").c_str(), ours.charsPerSecond, ours.lost);
    std::printf("%-28s %12.0f %8zu\n", (std::string(name) + " / xdotool").c_str(), xdotool.charsPerSecond,
                xdotool.lost);
  }
  return 0;
}
