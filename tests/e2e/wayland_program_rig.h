#pragma once
// What the tests of the real program on Wayland desktops share: a portable
// program folder with settings and a kana custom code, and the writing end of
// a FIFO that the program reads as an input device (BRELLIX_INPUT_DEVICES),
// through which Morse is keyed as the kernel would report it.

#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "store/custom_codes.h"
#include "store/settings.h"

namespace brellix::e2e {

// Shift and the left button key characters, Ctrl control codes; roomy times.
inline constexpr Settings kWaylandSettings{1, 2, 1, 150, 400, 5};
inline const std::string kKanaCode = "--\xEF\xBD\xA5--";  // "--･--"
inline const std::string kKana = "\xE3\x81\x82";           // "あ"

// For those times: 150 ms for a too, 400 ms for the gap between characters.
inline constexpr std::chrono::milliseconds kRecordedTonPress{50};
inline constexpr std::chrono::milliseconds kRecordedTooPress{250};
inline constexpr std::chrono::milliseconds kRecordedSignGap{100};
// A late wake only lengthens a press or a gap: the code's gap needs no more margin.
inline constexpr std::chrono::milliseconds kRecordedCodeGap{650};
// How long a test waits, once the text has arrived, for anything more: the
// program types on timers of its own, so a letter it types late may come well
// after the last key; longer than any desktop's key-repeat delay too.
inline constexpr std::chrono::milliseconds kLateLetterWait{1000};

// The key or button code the kernel reports for a source.
inline std::uint16_t CodeOf(Source source) {
  switch (source) {
    case Source::ShiftLeft: return KEY_LEFTSHIFT;
    case Source::ShiftRight: return KEY_RIGHTSHIFT;
    case Source::CtrlLeft: return KEY_LEFTCTRL;
    case Source::CtrlRight: return KEY_RIGHTCTRL;
    case Source::LeftButton: return BTN_LEFT;
  }
  return KEY_RESERVED;
}

// While it lives, the thread runs above the ordinary processes of a loaded
// machine, as a keyer's hand is, where real-time scheduling is allowed.
class KeyersPriority {
 public:
  KeyersPriority() {
    pthread_getschedparam(pthread_self(), &policy_, &before_);
    sched_param raised{};
    raised.sched_priority = kRealTimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &raised);
  }
  ~KeyersPriority() { pthread_setschedparam(pthread_self(), policy_, &before_); }
  KeyersPriority(const KeyersPriority&) = delete;
  KeyersPriority& operator=(const KeyersPriority&) = delete;

 private:
  static constexpr int kRealTimePriority = 10;
  int policy_ = SCHED_OTHER;
  sched_param before_{};
};

class RecordedDevice {
 public:
  // Opens the FIFO for writing; waits until the program has opened it for reading.
  explicit RecordedDevice(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
  ~RecordedDevice() {
    if (fd_ >= 0) ::close(fd_);
  }
  RecordedDevice(const RecordedDevice&) = delete;
  RecordedDevice& operator=(const RecordedDevice&) = delete;
  bool Open() const { return fd_ >= 0; }
  // One key or button report, as the kernel sends it, stamped now on the monotonic clock.
  void Report(std::uint16_t code, std::int32_t value) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    input_event events[2]{};
    for (input_event& event : events) {
      event.input_event_sec = now.tv_sec;
      event.input_event_usec = now.tv_nsec / 1000;
    }
    events[0].type = EV_KEY;
    events[0].code = code;
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    ASSERT_EQ(::write(fd_, events, sizeof events), static_cast<ssize_t>(sizeof events));
  }
  // Plays the edges (the left and right Ctrl and Shift, the left button) at
  // their times from now; returns when each was really written, in
  // milliseconds from the start.
  std::vector<double> Play(const std::vector<TimedEdge>& edges) {
    using Clock = std::chrono::steady_clock;
    const KeyersPriority priority;
    std::vector<double> made;
    const Clock::time_point start = Clock::now();
    for (const TimedEdge& edge : edges) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(edge.at));
      Report(CodeOf(edge.source), edge.down ? 1 : 0);
      made.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return made;
  }
  // Keys a code of tons and toos on the key or button, then waits for the gap that finishes it.
  void Key(std::uint16_t code, std::string_view signs) {
    for (std::size_t i = 0; i < signs.size();) {
      const bool ton = signs.substr(i, kTon.size()) == kTon;
      i += ton ? kTon.size() : 1;
      Report(code, 1);
      std::this_thread::sleep_for(ton ? kRecordedTonPress : kRecordedTooPress);
      Report(code, 0);
      std::this_thread::sleep_for(kRecordedSignGap);
    }
    std::this_thread::sleep_for(kRecordedCodeGap);
  }

 private:
  int fd_;
};

// The count of tons, as signs.
inline std::string Tons(int count) {
  std::string signs;
  for (int i = 0; i < count; ++i) signs += kTon;
  return signs;
}

// A program folder of its own, under /tmp: the program, its help, the
// settings above, the custom codes (the kana one unless told), the FIFO, and a
// runtime folder.
class WaylandProgramFolder {
 public:
  explicit WaylandProgramFolder(const CustomCodeTable& codes = CustomCodeTable{{kKanaCode}, {kKana}}) {
    char pattern[] = "/tmp/brellix-wl-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::filesystem::copy_file(BRELLIX_PROGRAM, folder_ / "brellix");
    std::filesystem::copy_file(BRELLIX_HELP_FILE, folder_ / "wendix.hlp");
    WriteFileBytes(folder_ / "wendix.dat", SettingsFileBytes(kWaylandSettings, {}));
    WriteFileBytes(folder_ / "custom.dat", CustomCodeFileBytes(codes).bytes);
    if (::mkfifo(Device().c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    std::filesystem::create_directory(Runtime());
    std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);
  }
  ~WaylandProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  WaylandProgramFolder(const WaylandProgramFolder&) = delete;
  WaylandProgramFolder& operator=(const WaylandProgramFolder&) = delete;
  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path Program() const { return folder_ / "brellix"; }
  std::filesystem::path Device() const { return folder_ / "device"; }
  std::filesystem::path Runtime() const { return folder_ / "run"; }

 private:
  std::filesystem::path folder_;
};

// "sos" on Shift and the button, Shift for the next character on Ctrl, then
// "a" (typed as "A") and the kana custom code on Shift.
inline void KeySosACapitalAndTheKana(RecordedDevice& device) {
  device.Key(KEY_LEFTSHIFT, Tons(3));        // s
  device.Key(BTN_LEFT, "---");               // o
  device.Key(KEY_LEFTSHIFT, Tons(3));        // s
  device.Key(KEY_LEFTCTRL, Tons(3));         // Shift for the next character
  device.Key(KEY_LEFTSHIFT, Tons(1) + "-");  // a, typed as A
  device.Key(KEY_LEFTSHIFT, kKanaCode);      // the custom code's kana
}

}  // namespace brellix::e2e
