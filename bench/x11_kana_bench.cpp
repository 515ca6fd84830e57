// Many distinct kana in one send, beside `xdotool type` at its default delay,
// in the same runs, interleaved (the order turned each run), into two targets:
// - the desktop's xterm;
// - a window that sleeps 20 ms before every event it reads (slow_key_target).
// A run types 200 kana of 46 distinct characters (more than there are free
// keycodes) and, into the xterm only, 200 of 92 distinct. Each figure is the
// time until the last character has arrived, and the characters lost or
// wrong (a target that never gets them all is timed until it has handled
// every event); the spares are emptied after each of our sends, so that every send
// starts from empty spares and xdotool never finds our characters on them.
//
//   x11_kana_bench [runs]   (default 5)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/key_sequence.h"
#include "harness.h"
#include "platform/x11/x11_session.h"
#include "slow_key_target.h"
#include "spread.h"
#include "typing_texts.h"

namespace {

using brellix::bench::CharactersLost;
using brellix::bench::CountCharacters;
using brellix::bench::PrintSpread;
using brellix::e2e::Desktop;
using Clock = std::chrono::steady_clock;

constexpr auto kPerEvent = std::chrono::milliseconds(20);

// 200 kana cycling through the first `distinct` of the text's kana.
std::string Kana(std::size_t distinct) {
  const std::string cycle = brellix::bench::KanaText(distinct);
  std::string text;
  while (CountCharacters(text) < 200) text += cycle;
  // Every kana of the text is three bytes.
  return text.substr(0, 200 * 3);
}

// Where the characters of a target arrive.
struct Target {
  std::function<std::string()> received;  // everything so far
  std::function<void()> clear;            // forget what has come
  // Waits until the target has handled every event; none for one that keeps
  // up (the xterm), which is timed to its last character.
  std::function<void()> caughtUp;
};

struct Run {
  double seconds;
  std::size_t lost;
};

// Types the text by `type`, then waits until as many bytes as the text has
// have arrived or, when they do not, until the target has handled every
// event (or nothing more comes for two seconds).
Run Measure(const Target& target, const std::string& text, const std::function<void()>& type) {
  if (target.caughtUp) target.caughtUp();
  target.clear();
  const auto start = Clock::now();
  type();
  std::string got = target.received();
  auto lastGrowth = Clock::now();
  auto arrived = lastGrowth;
  while (got.size() < text.size() && Clock::now() - lastGrowth < std::chrono::seconds(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string now = target.received();
    if (now.size() != got.size()) lastGrowth = arrived = Clock::now();
    got = now;
  }
  if (got.size() >= text.size()) {
    arrived = Clock::now();
  } else if (target.caughtUp) {
    target.caughtUp();
    arrived = Clock::now();
    got = target.received();
  }
  return {std::chrono::duration<double>(arrived - start).count(), CharactersLost(text, got)};
}

void Report(const char* name, const std::vector<Run>& ours, const std::vector<Run>& xdotool) {
  std::vector<double> ourSeconds, theirSeconds, ratio, ourLost, theirLost;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ourSeconds.push_back(ours[i].seconds * 1000);
    theirSeconds.push_back(xdotool[i].seconds * 1000);
    ratio.push_back(xdotool[i].seconds / ours[i].seconds);
    ourLost.push_back(static_cast<double>(ours[i].lost));
    theirLost.push_back(static_cast<double>(xdotool[i].lost));
  }
  std::printf("%s, %zu runs            min     median        max\n", name, ours.size());
  PrintSpread("brellix ms", ourSeconds, 1);
  PrintSpread("xdotool ms", theirSeconds, 1);
  PrintSpread("xdotool / brellix", ratio, 2);
  PrintSpread("brellix lost", ourLost, 0);
  PrintSpread("xdotool lost", theirLost, 0);
  std::fflush(stdout);
}

void Compare(const char* name, const Target& target, Desktop& desktop, brellix::KeySender& sender,
             const std::string& text, int runs) {
  std::vector<Run> ours, xdotool;
  for (int run = 0; run < runs; ++run) {
    const auto typeOurs = [&] {
      ours.push_back(Measure(target, text, [&] { brellix::SendKeys(sender, text); }));
      sender.KeyingStopped();
    };
    const auto typeTheirs = [&] {
      xdotool.push_back(Measure(target, text, [&] { desktop.Run({"xdotool", "type", text}); }));
    };
    brellix::bench::InTurn(run, typeOurs, typeTheirs);
  }
  Report(name, ours, xdotool);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  {
    Desktop desktop;
    auto opened = brellix::X11Session::Open(desktop.DisplayName());
    if (!opened.session) {
      std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
      return 1;
    }
    const Target xterm{[&] { return desktop.Received(); }, [&] { desktop.ClearReceived(); }, {}};
    Compare("xterm, 200 kana of 46 distinct", xterm, desktop, opened.session->Sender(), Kana(46), runs);
    Compare("xterm, 200 kana of 92 distinct", xterm, desktop, opened.session->Sender(), Kana(92), runs);
  }
  {
    Desktop::Options options;
    options.startTarget = false;
    Desktop desktop(options);
    auto opened = brellix::X11Session::Open(desktop.DisplayName());
    if (!opened.session) {
      std::fprintf(stderr, "%s\n", JapaneseText(opened.error).c_str());
      return 1;
    }
    brellix::test::SlowKeyTarget slow(desktop.DisplayName(), kPerEvent);
    std::size_t seen = 0;
    const Target target{[&] { return slow.Received().substr(seen); }, [&] { seen = slow.Received().size(); },
                        [&] { slow.WaitUntilCaughtUp(std::chrono::milliseconds(300)); }};
    Compare("20 ms an event, 200 kana of 46 distinct", target, desktop, opened.session->Sender(), Kana(46), runs);
  }
  return 0;
}
