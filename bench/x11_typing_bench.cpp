// Typing into xterm, in one run:
// - throughput: our XTest sender beside `xdotool type --delay 0`, for a
//   1000-character ASCII text and a 200-character kana text, in characters per
//   second (until the last character has arrived) and characters lost;
// - one-character sends: a kana already on a spare keycode beside an ASCII
//   letter, the time each send takes to return;
// - the real keying loop keying 200 letters (±12 % jitter) at each speed from 20
//   to 240 WPM, through the harness's Morse player, and at 40 WPM a custom code
//   for a kana between letters: characters right out of 200.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <string>
#include <thread>

#include "engine/key_sequence.h"
#include "harness.h"
#include "platform/x11/x11_session.h"
#include "typing_texts.h"
#include "x11_keying_rig.h"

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

// Time per send in microseconds, median and mean, of one-character sends.
struct SendTimes {
  double median;
  double mean;
};

// Times `count` calls of `call`.
template <typename Call>
SendTimes TimeCalls(int count, Call call) {
  std::vector<double> us;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    call();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double u : us) sum += u;
  return {us[us.size() / 2], sum / static_cast<double>(us.size())};
}

SendTimes TimeSends(brellix::KeySender& sender, const std::string& character, int count, std::string& typed) {
  return TimeCalls(count, [&] {
    brellix::SendKeys(sender, character);
    typed += character;
  });
}

// The speeds the keying loop is keyed at, in words per minute.
constexpr int kSpeeds[] = {20, 40, 80, 120, 160, 200, 240};

}  // namespace

int main() {
  Desktop desktop;
  auto opened = brellix::X11Session::Open(desktop.DisplayName());
  if (!opened.session) {
    std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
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

  // A kana already on a spare beside an ASCII letter, one character per send, alternating.
  std::this_thread::sleep_for(std::chrono::seconds(1));  // what xdotool lost may still come
  desktop.ClearReceived();
  std::string typed;
  brellix::SendKeys(sender, "あé");
  typed += "あé";
  std::vector<SendTimes> ascii;
  std::vector<SendTimes> kana;
  std::vector<SendTimes> latin;
  for (int round = 0; round < 5; ++round) {
    ascii.push_back(TimeSends(sender, "a", 100, typed));
    kana.push_back(TimeSends(sender, "あ", 100, typed));
    latin.push_back(TimeSends(sender, "é", 100, typed));
  }
  desktop.WaitForReceived(typed, std::chrono::seconds(30));
  std::printf("\n%-28s %12s %12s\n", "one-character send", "median us", "mean us");
  // "é" is on no key of the US layout either, but the terminal draws it as cheaply as "a".
  for (const auto& [name, times] : {std::pair{"ASCII \"a\"", &ascii}, std::pair{"kana \"あ\" on a spare", &kana},
                                    std::pair{"Latin-1 \"é\" on a spare", &latin}}) {
    double median = 0;
    double mean = 0;
    for (const SendTimes& t : *times) {
      median += t.median / static_cast<double>(times->size());
      mean += t.mean / static_cast<double>(times->size());
    }
    std::printf("%-28s %12.1f %12.1f\n", name, median, mean);
  }
  std::printf("  (500 sends each, in 5 rounds of 100 of each in turn; %s)\n",
              desktop.Received() == typed ? "all arrived" : "NOT all arrived");
  sender.KeyingStopped();
  // The key with no symbol typed at the start of every Shift or Ctrl press, while
  // Shift is held; on an empty spare, as the texts above have been given back.
  desktop.Press(brellix::e2e::Source::ShiftLeft);
  const SendTimes mask = TimeCalls(500, [&] { sender.MaskModifierPress(); });
  desktop.Release(brellix::e2e::Source::ShiftLeft);
  std::printf("%-28s %12.1f %12.1f\n  (500 presses; %s)\n", "mask key, Shift held", mask.median, mask.mean,
              desktop.Received() == typed ? "nothing typed" : "SOMETHING TYPED");
  std::printf("\n%-28s %8s %8s %6s %12s\n", "the keying loop, letters", "dot ms", "limit ms", "Wait", "right of 200");
  for (int wpm : kSpeeds) {
    const brellix::bench::Speed speed = brellix::bench::SpeedFor(wpm);
    const std::size_t right =
        brellix::bench::KeyLetters(desktop, *opened.session, opened.session->Sampler(), speed, false);
    std::printf("%-28s %8d %8d %6d %12zu\n", (std::to_string(wpm) + " WPM").c_str(), speed.timing.ton,
                speed.settings.TooLength, speed.settings.Wait, right);
  }
  std::printf("%-28s %8s %8s %6s %12zu\n", "40 WPM, kana between letters", "", "", "",
              brellix::bench::KeyLetters(desktop, *opened.session, opened.session->Sampler(),
                                         brellix::bench::SpeedFor(40), true));
  return 0;
}
