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

namespace {

using brellix::e2e::Desktop;
using Clock = std::chrono::steady_clock;

std::size_t CountCharacters(const std::string& utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Characters of the expected text missing or wrong in what arrived (by position).
std::size_t CharactersLost(const std::string& expected, const std::string& got) {
  std::size_t lost = 0;
  std::size_t e = 0;
  std::size_t g = 0;
  auto next = [](const std::string& s, std::size_t& i) {
    std::size_t start = i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return s.substr(start, i - start);
  };
  while (e < expected.size()) {
    const std::string want = next(expected, e);
    if (g >= got.size() || next(got, g) != want) ++lost;
  }
  return lost;
}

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

std::string AsciiText(std::size_t length) {
  const std::string words = "the quick brown fox jumps over the lazy dog 0123456789 ";
  std::string text;
  while (text.size() < length) text += words;
  return text.substr(0, length);
}

std::string KanaText(std::size_t characters) {
  const std::string kana =
      "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
      "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ";
  std::string text;
  std::size_t i = 0;
  while (CountCharacters(text) < characters) {
    std::size_t end = i + 1;
    while (end < kana.size() && (static_cast<unsigned char>(kana[end]) & 0xC0) == 0x80) ++end;
    text += kana.substr(i, end - i);
    i = end < kana.size() ? end : 0;
  }
  return text;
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
