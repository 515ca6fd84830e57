// The waveOut tone player under wine, played to a PulseAudio server of the
// test's own through wine's pulse driver; with_sound.sh starts the server and
// records its null sink's monitor into the file named in BRELLIX_MONITOR_RECORDING.
#include "platform/win32/win32_tone_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

namespace brellix {
namespace {

using std::chrono::milliseconds;

// The recording's rate (with_sound.sh records 48 kHz mono s16le).
constexpr double kRecordingRate = 48000;
// A sample counts as sound above this, well over the server's silence (zeros).
constexpr int kHeard = 200;
// A stretch of this many samples without sound ends a sound: longer than half
// the period of the lowest pitch played, far shorter than any pause.
constexpr std::size_t kQuietBetween = 240;  // 5 ms
// How long the recorder may take to write what the monitor had.
constexpr auto kRecorderCatchesUp = milliseconds(300);

// One heard sound: its first and last loud samples, and its rising zero crossings.
struct Sound {
  std::size_t first = 0;
  std::size_t last = 0;
  int crossings = 0;
  double Milliseconds() const { return 1000.0 * static_cast<double>(last - first) / kRecordingRate; }
  double Pitch() const { return crossings * 1000.0 / Milliseconds(); }
};

class Monitor {
 public:
  Monitor() {
    const char* path = std::getenv("BRELLIX_MONITOR_RECORDING");
    if (path) path_ = path;
    from_ = Read().size();
  }
  bool Recording() const { return !path_.empty(); }
  // The samples recorded since this monitor was made.
  std::vector<std::int16_t> Since() const {
    std::this_thread::sleep_for(kRecorderCatchesUp);
    auto all = Read();
    return {all.begin() + static_cast<long>(std::min(from_, all.size())), all.end()};
  }

 private:
  std::vector<std::int16_t> Read() const {
    std::vector<std::int16_t> samples;
    std::ifstream file(path_, std::ios::binary);
    std::int16_t sample = 0;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
  }
  std::string path_;
  std::size_t from_ = 0;
};

// The sounds in a recording, in order.
std::vector<Sound> SoundsIn(const std::vector<std::int16_t>& samples) {
  std::vector<Sound> sounds;
  std::size_t quiet = kQuietBetween;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(static_cast<int>(samples[i])) > kHeard) {
      if (quiet >= kQuietBetween) sounds.push_back({i, i, 0});
      sounds.back().last = i;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  for (Sound& sound : sounds) {
    for (std::size_t i = sound.first + 1; i <= sound.last; ++i) {
      sound.crossings += samples[i - 1] < 0 && samples[i] >= 0;
    }
  }
  return sounds;
}

std::string Describe(const std::vector<Sound>& sounds) {
  std::string text;
  for (const Sound& sound : sounds) {
    text += " [at " + std::to_string(1000.0 * static_cast<double>(sound.first) / kRecordingRate) + " ms, " +
            std::to_string(sound.Milliseconds()) + " ms, " + std::to_string(sound.Pitch()) + " Hz]";
  }
  return text;
}

class Win32TonePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monitor_.Recording()) << "run under with_sound.sh server: BRELLIX_MONITOR_RECORDING is not set";
  }
  Monitor monitor_;
};

TEST_F(Win32TonePlayerTest, TheToneSoundsAtItsPitchForItsLengthThenTheCueThenSilence) {
  Win32TonePlayer player;
  ASSERT_EQ(player.Open(), Reason());
  std::this_thread::sleep_for(milliseconds(200));
  player.ToneOn(600, 80);
  std::this_thread::sleep_for(milliseconds(300));
  player.ToneOff();
  std::this_thread::sleep_for(milliseconds(300));
  player.Cue(LetterCue::Sent, 80);
  std::this_thread::sleep_for(milliseconds(400));
  player.Close();

  auto sounds = SoundsIn(monitor_.Since());
  std::cout << "heard:" << Describe(sounds) << "\n";
  ASSERT_EQ(sounds.size(), 2u) << "heard:" << Describe(sounds);
  // The tone, unbroken (a gap in the ring would split it or lose crossings).
  EXPECT_NEAR(sounds[0].Milliseconds(), 300, 25) << Describe(sounds);
  EXPECT_NEAR(sounds[0].crossings, 600 * sounds[0].Milliseconds() / 1000, 3) << Describe(sounds);
  // Its fall, then the pause.
  EXPECT_NEAR(1000.0 * static_cast<double>(sounds[1].first - sounds[0].last) / kRecordingRate, 300, 25)
      << Describe(sounds);
  CueSound cue = SoundOf(LetterCue::Sent);
  EXPECT_NEAR(sounds[1].Milliseconds(), cue.milliseconds, 6) << Describe(sounds);
  EXPECT_NEAR(sounds[1].crossings, cue.pitch * sounds[1].Milliseconds() / 1000, 3) << Describe(sounds);
}

TEST_F(Win32TonePlayerTest, OpenAgainSoundsAgainAndAClosedPlayerIsSilent) {
  Win32TonePlayer player;
  ASSERT_EQ(player.Open(), Reason());
  player.ToneOn(600, 100);
  player.Close();  // while the tone sounds
  ASSERT_EQ(player.Open(), Reason());  // a new run starts silent
  std::this_thread::sleep_for(milliseconds(200));
  player.Cue(LetterCue::NothingMatched, 100);
  std::this_thread::sleep_for(milliseconds(400));
  player.Close();
  player.ToneOn(600, 100);  // closed: nothing may sound now
  std::this_thread::sleep_for(milliseconds(200));

  auto sounds = SoundsIn(monitor_.Since());
  // The first run's tone may have reached the speaker before its Close: the cue is the last sound.
  ASSERT_FALSE(sounds.empty());
  ASSERT_LE(sounds.size(), 2u) << "heard:" << Describe(sounds);
  CueSound cue = SoundOf(LetterCue::NothingMatched);
  EXPECT_NEAR(sounds.back().Milliseconds(), cue.milliseconds, 6) << Describe(sounds);
  EXPECT_NEAR(sounds.back().crossings, cue.pitch * sounds.back().Milliseconds() / 1000, 3) << Describe(sounds);
}

}  // namespace
}  // namespace brellix
