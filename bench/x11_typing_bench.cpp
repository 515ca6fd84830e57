// Typing into xterm, in one run:
// - throughput: our XTest sender beside `xdotool type --delay 0`, for a
//   1000-character ASCII text and a 200-character kana text, interleaved
//   over several runs (the order turned each run): the time until the last
//   character has arrived, min, median and max, our time as a share of
//   xdotool's in the same run, and characters lost;
// - one-character sends: a kana already on a spare keycode beside an ASCII
//   letter, the time each send takes to return;
// - the real keying loop keying 200 letters (±12 % jitter) at each speed from 20
//   to 240 WPM, through the harness's Morse player, and at 40 WPM a custom code
//   for a kana between letters: characters right out of 200.
//
//   x11_typing_bench [runs] [throughput]   (default 5 runs; "throughput": the first table alone)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>
#include <thread>

#include "engine/key_sequence.h"
#include "harness.h"
#include "spread.h"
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

using brellix::bench::PrintSpread;

struct Figures {
  double seconds;
  std::size_t lost;
};

// Waits until nothing has arrived for half a second (ten seconds at most): a
// typist that lost characters may still be delivering keys, which would land
// in the next run.
void WaitUntilQuiet(Desktop& desktop) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string before = desktop.Received();
  auto since = Clock::now();
  while (Clock::now() - since < std::chrono::milliseconds(500) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (const std::string now = desktop.Received(); now != before) {
      before = now;
      since = Clock::now();
    }
  }
}

template <typename TypeIt>
Figures Measure(Desktop& desktop, const std::string& text, TypeIt type) {
  WaitUntilQuiet(desktop);
  desktop.ClearReceived();
  const auto start = Clock::now();
  type();
  desktop.WaitForReceived(text, std::chrono::seconds(60));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // stragglers
  return {seconds, CharactersLost(text, desktop.Received())};
}

// One text typed by us and by xdotool in turn, `runs` times, the order turned
// each run; the spares are given back after each of our sends, as a pause in
// keying would, so that each of our runs starts alike.
void CompareThroughput(const char* name, Desktop& desktop, brellix::KeySender& sender, const std::string& text,
                       int runs) {
  std::vector<double> ourMs, theirMs, share, ourRate, theirRate, ourLost, theirLost;
  for (int run = 0; run < runs; ++run) {
    Figures ours{};
    Figures xdotool{};
    const auto typeOurs = [&] {
      ours = Measure(desktop, text, [&] { brellix::SendKeys(sender, text); });
      sender.KeyingStopped();
    };
    const auto typeTheirs = [&] {
      xdotool = Measure(desktop, text, [&] { desktop.Run({"xdotool", "type", "--delay", "0", text}); });
    };
    brellix::bench::InTurn(run, typeOurs, typeTheirs);
    const auto characters = static_cast<double>(CountCharacters(text));
    ourMs.push_back(ours.seconds * 1000);
    theirMs.push_back(xdotool.seconds * 1000);
    share.push_back(ours.seconds / xdotool.seconds);
    ourRate.push_back(characters / ours.seconds);
    theirRate.push_back(characters / xdotool.seconds);
    ourLost.push_back(static_cast<double>(ours.lost));
    theirLost.push_back(static_cast<double>(xdotool.lost));
  }
  std::printf("%s, %d runs                   min     median        max\n", name, runs);
  PrintSpread("brellix ms", ourMs, 1);
  PrintSpread("xdotool ms", theirMs, 1);
  PrintSpread("brellix / xdotool time", share, 3);
  PrintSpread("brellix chars/s", ourRate, 0);
  PrintSpread("xdotool chars/s", theirRate, 0);
  PrintSpread("brellix lost", ourLost, 0);
  PrintSpread("xdotool lost", theirLost, 0);
  std::fflush(stdout);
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

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const bool throughputOnly = argc > 2 && std::strcmp(argv[2], "throughput") == 0;
  Desktop desktop;
  auto opened = brellix::X11Session::Open(desktop.DisplayName());
  if (!opened.session) {
    std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
    return 1;
  }
  brellix::KeySender& sender = opened.session->Sender();
  CompareThroughput("ASCII 1000", desktop, sender, AsciiText(1000), runs);
  CompareThroughput("kana 200", desktop, sender, KanaText(200), runs);
  if (throughputOnly) return 0;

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
