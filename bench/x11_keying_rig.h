#pragma once
// The real keying loop on a real X11 session for the benchmarks: the session's
// sampler and sender, the system clock and pause, and a window that keeps only
// its captions and ends the run at a deadline.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/keying_loop.h"
#include "harness.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_session.h"
#include "typing_texts.h"

namespace brellix::bench {

class DeadlineWindow final : public KeyingWindow {
 public:
  // `stop`, when given, ends the run too once it is set.
  explicit DeadlineWindow(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop = nullptr)
      : deadline_(deadline), stop_(stop) {}
  bool Running() const override {
    return running_ && std::chrono::steady_clock::now() < deadline_ && (stop_ == nullptr || !*stop_);
  }
  void SetRunning(bool running) override { running_ = running; }
  std::string CodeCaption() const override { return code_; }
  void SetCodeCaption(const std::string& caption) override { code_ = caption; }
  std::string KeyCaption() const override { return key_; }
  void SetKeyCaption(const std::string& caption) override { key_ = caption; }
  void UpdateStateIcon(bool) override {}

 private:
  std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>* stop_;
  bool running_ = false;
  std::string code_;
  std::string key_;
};

// Runs the keying loop on the sampler and sender for the given time; returns the
// failure messages it showed (none when every send succeeded).
inline std::size_t RunKeyingLoopFor(modMorse& data, KeyStateSampler& sampler, KeySender& sender,
                                    std::chrono::milliseconds length) {
  SystemClock clock;
  SystemPause pause;
  RecordingEventPump pump;
  RecordingModalBoxes boxes;
  RecordingPassingMessages messages;
  DeadlineWindow window(std::chrono::steady_clock::now() + length);
  RunKeyingLoop(data, window, KeyingFacilities{sampler, clock, pause, pump, sender, boxes, messages});
  return messages.shown().size();
}

// The same on the session's own sampler and sender.
inline std::size_t RunKeyingLoopFor(modMorse& data, X11Session& session, std::chrono::milliseconds length) {
  return RunKeyingLoopFor(data, session.Sampler(), session.Sender(), length);
}

// What a user keying at `wpm` sets: a dot of 1200 / wpm ms, a dash and a letter
// gap of three dots, each length ±12 %; the dot/dash limit and the letter gap
// halfway between the lengths they tell apart (two dots each), and the loop's
// Wait as given (the default unless said).
struct Speed {
  e2e::MorseTiming timing;
  Settings settings;
};

inline Speed SpeedFor(int wpm, std::int16_t wait = kFirstRunSettings.Wait, unsigned seed = 11) {
  const double dot = 1200.0 / wpm;
  const int ton = static_cast<int>(std::lround(dot));
  const int too = static_cast<int>(std::lround(3 * dot));
  const auto limit = static_cast<std::int16_t>(std::lround(2 * dot));
  Settings settings = kFirstRunSettings;
  settings.TooLength = limit;
  settings.CharGap = limit;
  settings.Wait = wait;
  return {e2e::MorseTiming{ton, too, ton, too, 0.12, seed, 300}, settings};
}

// The sampler's readings without the edges it tells: the keying loop judges
// each pass by the state alone, as it does where the sampler polls.
class StateOnlySampler final : public KeyStateSampler {
 public:
  explicit StateOnlySampler(KeyStateSampler& inner) : inner_(inner) {}
  KeySample Sample() override {
    KeySample sample = inner_.Sample();
    sample.edges = {};
    return sample;
  }
  void SamplingStopped() override { inner_.SamplingStopped(); }
  void SenderTyped() override { inner_.SenderTyped(); }

 private:
  KeyStateSampler& inner_;
};

// A code written with "." for the ton, in the program's signs.
inline std::string ProgramCode(const std::string& dots) {
  std::string code;
  for (char d : dots) code += d == '.' ? "\xEF\xBD\xA5" : std::string(1, d);
  return code;
}

// How many of the codes played, in order, the other text holds (the longest
// common subsequence of their blank-separated words).
inline std::size_t WordsInCommon(const std::string& a, const std::string& b) {
  const auto words = [](const std::string& text) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find(' ', at);
      const std::size_t stop = end == std::string::npos ? text.size() : end;
      if (stop > at) found.push_back(text.substr(at, stop - at));
      at = stop + 1;
    }
    return found;
  };
  const std::vector<std::string> x = words(a);
  const std::vector<std::string> y = words(b);
  std::vector<std::vector<std::size_t>> common(x.size() + 1, std::vector<std::size_t>(y.size() + 1));
  for (std::size_t i = 1; i <= x.size(); ++i) {
    for (std::size_t j = 1; j <= y.size(); ++j) {
      common[i][j] = x[i - 1] == y[j - 1] ? common[i - 1][j - 1] + 1 : std::max(common[i - 1][j], common[i][j - 1]);
    }
  }
  return common[x.size()][y.size()];
}

// How many of the codes played the player's real presses and silences make for
// the speed's limits (a loaded machine can stretch a press past the limit).
inline std::size_t CodesAsReallyKeyed(const std::string& played, e2e::Playing& playing, const Speed& speed) {
  const std::optional<e2e::KeyedCode> keyed = playing.Wait();
  if (!keyed) return 0;
  return WordsInCommon(played, e2e::CodeOf(*keyed, speed.settings.TooLength, speed.settings.CharGap));
}

// 200 characters (or `count`) keyed on Shift by the real loop at the speed,
// through the sampler and the session's sender: letters, each followed by the
// kana of a custom code when `withKana`. Returns the characters that arrived
// right; `reallyKeyed`, if given, gets how many codes the player's real
// lengths made right.
inline std::size_t KeyLetters(e2e::Desktop& desktop, X11Session& session, KeyStateSampler& sampler,
                              const Speed& speed, bool withKana, std::size_t count = 200,
                              std::size_t* reallyKeyed = nullptr) {
  const std::vector<std::pair<char, std::string>> letters = {
      {'e', "."}, {'t', "-"}, {'i', ".."}, {'a', ".-"}, {'n', "-."}, {'m', "--"}, {'s', "..."}};
  const std::string kanaCode = ProgramCode("..--");
  const e2e::MorseTiming& timing = speed.timing;
  modMorse data;
  data.settings = speed.settings;
  data.customCodes = CustomCodeTable{{kanaCode}, {"あ"}};
  std::string played = " ";
  std::string expected;
  double longest = timing.delay;  // every length at its most
  const double most = 1 + timing.jitter;
  auto add = [&](const std::string& dots) {
    played += ProgramCode(dots) + " ";
    longest += (static_cast<double>(dots.size()) * (timing.too + timing.signGap) + timing.codeGap) * most;
  };
  while (CountCharacters(expected) < count) {
    const auto& [letter, dots] = letters[CountCharacters(expected) % letters.size()];
    add(dots);
    expected += letter;
    if (withKana && CountCharacters(expected) < count) {
      add("..--");
      expected += "あ";
    }
  }
  desktop.ClearReceived();
  e2e::Playing playing = desktop.Play(e2e::Source::ShiftLeft, played, timing);
  RunKeyingLoopFor(data, sampler, session.Sender(), std::chrono::milliseconds(static_cast<long>(longest) + 1000));
  const std::size_t asKeyed = CodesAsReallyKeyed(played, playing, speed);
  if (reallyKeyed != nullptr) *reallyKeyed = asKeyed;
  desktop.WaitForText(expected, std::chrono::seconds(2));
  if (std::getenv("BRELLIX_BENCH_SHOW") != nullptr) {
    std::fprintf(stderr, "expected %s\nreceived %s\n", expected.c_str(), desktop.ReceivedText().c_str());
  }
  return CountCharacters(expected) - CharactersLost(expected, desktop.ReceivedText());
}

}  // namespace brellix::bench
