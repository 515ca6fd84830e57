// The sidetone's latency through the real keying loop: Shift pressed through
// XTest on a private Xvfb (the time taken once XSync returns), the loop at Wait
// 10 sampling it, the chosen feedback starting the tone, and the tone heard at
// the monitor of a private sound server's null sink. For each press: the onset
// after the press and after the loop's sample that saw it, and the end after the
// release. Beside it, the reference: ToneOn and ToneOff called straight on the
// player, heard the same way, which is the share of the player, the server and
// the monitor's recording. Times at the monitor are its blocks' read times.
// The loop runs twice, the sidetone off and then on, each with the process's CPU
// time per second.
//
//   sidetone_latency_bench [presses (100)]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/keying_feedback.h"
#include "engine/keying_loop.h"
#include "harness.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"
#include "platform/posix/system_clock.h"
#include "platform/pulse/pulse_tone_player.h"
#include "platform/x11/x11_session.h"
#include "sound_server.h"
#include "x11_keying_rig.h"

namespace {

using Clock = std::chrono::steady_clock;
using brellix::testing::Recording;

constexpr auto kHold = std::chrono::milliseconds(80);   // a too's length would do as well
constexpr auto kRest = std::chrono::milliseconds(320);  // past the gap: each press is a code of its own
constexpr int kHeard = 200;                             // a sample above this is sound
constexpr std::size_t kSilentRun = 48 * 5;              // 5 ms of silence ends a tone

struct Press {
  Clock::time_point down, up;
};

// The loop's sampler, noting when a pass first saw Shift down.
class NotingSampler final : public brellix::KeyStateSampler {
 public:
  explicit NotingSampler(brellix::KeyStateSampler& inner) : inner_(inner) {}
  brellix::KeySample Sample() override {
    const brellix::KeySample sample = inner_.Sample();
    if (sample.shift && !wasDown_) {
      std::lock_guard guard(lock_);
      seen_.push_back(Clock::now());
    }
    wasDown_ = sample.shift;
    return sample;
  }
  void SamplingStopped() override { inner_.SamplingStopped(); }
  std::vector<Clock::time_point> Seen() {
    std::lock_guard guard(lock_);
    return seen_;
  }

 private:
  brellix::KeyStateSampler& inner_;
  bool wasDown_ = false;
  std::mutex lock_;
  std::vector<Clock::time_point> seen_;
};

// The first heard sample recorded at or after `from`, and the last of its tone.
std::optional<std::pair<std::size_t, std::size_t>> ToneAfter(const Recording& r, Clock::time_point from) {
  // The recorded times rise with the index: the first sample at `from`, by halves.
  std::size_t i = 0, past = r.samples.size();
  while (i < past) {
    const std::size_t middle = i + (past - i) / 2;
    if (r.TimeOf(middle) < from) {
      i = middle + 1;
    } else {
      past = middle;
    }
  }
  while (i < r.samples.size() && std::abs(static_cast<int>(r.samples[i])) <= kHeard) ++i;
  if (i == r.samples.size()) return std::nullopt;
  const std::size_t first = i;
  std::size_t last = i, quiet = 0;
  for (; i < r.samples.size() && quiet < kSilentRun; ++i) {
    if (std::abs(static_cast<int>(r.samples[i])) > kHeard) {
      last = i;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return std::make_pair(first, last);
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Print(const char* what, std::vector<double> values) {
  if (values.empty()) {
    std::printf("  %-34s (none)\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  const double median = values[values.size() / 2];
  const double p95 = values[std::min(values.size() - 1, values.size() * 95 / 100)];
  std::printf("  %-34s median %7.2f ms   p95 %7.2f ms   (%zu)\n", what, median, p95, values.size());
}

// Presses and releases Shift through XTest, `count` times.
std::vector<Press> KeyPresses(const std::string& display, int count) {
  Display* x = XOpenDisplay(display.c_str());
  const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
  std::vector<Press> presses;
  for (int i = 0; i < count; ++i) {
    Press press{};
    XTestFakeKeyEvent(x, shift, True, CurrentTime);
    XSync(x, False);
    press.down = Clock::now();
    std::this_thread::sleep_for(kHold);
    XTestFakeKeyEvent(x, shift, False, CurrentTime);
    XSync(x, False);
    press.up = Clock::now();
    presses.push_back(press);
    std::this_thread::sleep_for(kRest);
  }
  XCloseDisplay(x);
  return presses;
}

void Report(const char* title, const Recording& recording, const std::vector<Press>& presses,
            const std::vector<Clock::time_point>& seen) {
  std::vector<double> onsets, onsetsAfterSample, ends;
  int silent = 0;
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const auto tone = ToneAfter(recording, presses[i].down);
    if (!tone || recording.TimeOf(tone->first) > presses[i].up + kRest / 2) {
      ++silent;
      continue;
    }
    onsets.push_back(Ms(recording.TimeOf(tone->first) - presses[i].down));
    if (i < seen.size()) onsetsAfterSample.push_back(Ms(recording.TimeOf(tone->first) - seen[i]));
    ends.push_back(Ms(recording.TimeOf(tone->second) - presses[i].up));
  }
  std::printf("%s: %zu presses, %d unheard\n", title, presses.size(), silent);
  Print("onset after the press", onsets);
  if (!seen.empty()) Print("onset after the loop's sample", onsetsAfterSample);
  Print("end after the release", ends);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  if (!brellix::testing::SoundServer::Available()) {
    std::fprintf(stderr, "pulseaudio is not installed\n");
    return 1;
  }
  brellix::testing::SoundServer server;
  setenv("PULSE_SERVER", server.Address().c_str(), 1);
  brellix::e2e::Desktop::Options options;
  options.startTarget = false;
  brellix::e2e::Desktop desktop(options);
  auto opened = brellix::X11Session::Open(desktop.DisplayName());
  if (!opened.session) return 1;

  // The reference: the player alone, at the same rhythm.
  {
    brellix::PulseTonePlayer player("Brellix bench");
    if (!player.Open().empty()) return 1;
    brellix::testing::MonitorRecorder recorder(server, brellix::kPulseSampleRate);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<Press> calls;
    for (int i = 0; i < count; ++i) {
      Press call{};
      call.down = Clock::now();
      player.ToneOn(600, 50);
      std::this_thread::sleep_for(kHold);
      call.up = Clock::now();
      player.ToneOff();
      calls.push_back(call);
      std::this_thread::sleep_for(kRest);
    }
    Report("reference, ToneOn/ToneOff called straight", recorder.Stop(), calls, {});
  }

  // The keying loop at Wait 10, Shift keying characters: the sidetone off, then on.
  // The CPU time is the whole process's (loop, player, presses and recording alike).
  for (const bool sidetone : {false, true}) {
    brellix::modMorse data;
    data.settings = brellix::Settings{brellix::kRoleNone, brellix::kRoleExtended, brellix::kRoleInput, 100, 200, 10};
    data.extras.Sidetone = sidetone;
    brellix::PulseTonePlayer player("Brellix");
    brellix::RecordingPassingMessages messages;
    brellix::ChosenFeedback feedback(data.extras, &player, messages, {});
    NotingSampler sampler(opened.session->Sampler());
    brellix::SystemClock clock;
    brellix::SystemPause pause;
    brellix::RecordingEventPump pump;
    brellix::RecordingModalBoxes boxes;
    std::atomic<bool> done{false};
    brellix::testing::MonitorRecorder recorder(server, brellix::kPulseSampleRate);
    std::vector<Press> presses;
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::thread presser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the loop has opened the stream
      presses = KeyPresses(desktop.DisplayName(), count);
      done = true;
    });
    // Until the presses are done; an hour at most.
    brellix::bench::DeadlineWindow window(Clock::now() + std::chrono::hours(1), &done);
    brellix::RunKeyingLoop(data, window, {sampler, clock, pause, pump, opened.session->Sender(), boxes, messages},
                           &feedback);
    presser.join();
    const double cpuMsPerSecond =
        (ProcessCpuSeconds() - cpuBefore) * 1000 / std::chrono::duration<double>(Clock::now() - start).count();
    const Recording recording = recorder.Stop();
    if (sidetone) {
      Report("keying loop at Wait 10, sidetone on", recording, presses, sampler.Seen());
    } else {
      std::printf("keying loop at Wait 10, sidetone off: %s\n",
                  ToneAfter(recording, start) ? "a tone was heard" : "nothing heard");
    }
    std::printf("  process CPU while keying           %7.2f ms/s (sidetone %s)\n", cpuMsPerSecond,
                sidetone ? "on" : "off");
    if (!messages.shown().empty()) std::printf("messages shown: %zu\n", messages.shown().size());
  }
  return 0;
}
