// The tone player against a real sound server of the test's own, heard at the
// null sink's monitor.
#include "platform/pulse/pulse_tone_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "skip_or_fail.h"
#include "sound_server.h"

namespace brellix {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::MonitorRecorder;
using testing::Recording;
using testing::SoundServer;

// A sample counts as sound above this, well over the server's silence (zeros).
constexpr int kHeard = 200;

// The player finds the server where a user's client would: PULSE_SERVER.
class ServerAddress {
 public:
  explicit ServerAddress(const std::string& address) { setenv("PULSE_SERVER", address.c_str(), 1); }
  ~ServerAddress() { unsetenv("PULSE_SERVER"); }
};

// Indices of the first and last heard samples at or after `from`; none when silent.
std::optional<std::pair<std::size_t, std::size_t>> Heard(const Recording& recording, std::size_t from = 0) {
  auto& s = recording.samples;
  auto loud = [](std::int16_t v) { return std::abs(static_cast<int>(v)) > kHeard; };
  auto first = std::find_if(s.begin() + static_cast<long>(std::min(from, s.size())), s.end(), loud);
  if (first == s.end()) return std::nullopt;
  auto last = std::find_if(s.rbegin(), s.rend(), loud);
  return std::make_pair(static_cast<std::size_t>(first - s.begin()), static_cast<std::size_t>(last.base() - s.begin() - 1));
}

int RisingZeroCrossings(const Recording& recording, std::size_t from, std::size_t to) {
  int count = 0;
  for (std::size_t i = from + 1; i < to; ++i) count += recording.samples[i - 1] < 0 && recording.samples[i] >= 0;
  return count;
}

// One server for the suite: it takes up to 2 s to settle.
class PulseTonePlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!SoundServer::Available()) return;
    server_ = new SoundServer;
    address_ = new ServerAddress(server_->Address());
  }
  static void TearDownTestSuite() {
    delete address_;
    delete server_;
    address_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) BRELLIX_SKIP_OR_FAIL("pulseaudio is not installed");
  }
  static SoundServer* server_;
  static ServerAddress* address_;
};
SoundServer* PulseTonePlayerTest::server_ = nullptr;
ServerAddress* PulseTonePlayerTest::address_ = nullptr;

TEST_F(PulseTonePlayerTest, TheSidetoneSoundsFromToneOnToToneOffAtItsPitch) {
  PulseTonePlayer player("brellix tests");
  ASSERT_EQ(player.Open(), Reason());
  MonitorRecorder recorder(*server_, kPulseSampleRate);
  std::this_thread::sleep_for(milliseconds(200));

  auto on = steady_clock::now();
  player.ToneOn(600, 80);
  std::this_thread::sleep_for(milliseconds(300));
  auto off = steady_clock::now();
  player.ToneOff();
  std::this_thread::sleep_for(milliseconds(300));
  Recording recording = recorder.Stop();

  auto heard = Heard(recording);
  ASSERT_TRUE(heard.has_value()) << "nothing was heard at the monitor: " << recording.samples.size() << " samples recorded";
  auto [first, last] = *heard;
  double sounded = 1000.0 * static_cast<double>(last - first) / kPulseSampleRate;
  EXPECT_NEAR(sounded, 300, 30);
  EXPECT_NEAR(RisingZeroCrossings(recording, first, last), 600 * sounded / 1000, 3);
  auto onset = std::chrono::duration<double, std::milli>(recording.TimeOf(first) - on).count();
  auto end = std::chrono::duration<double, std::milli>(recording.TimeOf(last) - off).count();
  // Figures for the record; the benchmark measures latency against the keying loop.
  std::cout << "onset " << onset << " ms after ToneOn, end " << end << " ms after ToneOff (monitor's block times)\n";
  player.Close();
}

TEST_F(PulseTonePlayerTest, EachCueIsHeardOnceAtItsPitchAndAClosedPlayerIsSilent) {
  PulseTonePlayer player("brellix tests");
  ASSERT_EQ(player.Open(), Reason());
  MonitorRecorder recorder(*server_, kPulseSampleRate);
  std::this_thread::sleep_for(milliseconds(200));
  player.Cue(LetterCue::NothingMatched, 100);
  std::this_thread::sleep_for(milliseconds(400));
  player.Close();
  player.ToneOn(600, 100);  // closed: nothing may sound now
  std::this_thread::sleep_for(milliseconds(300));
  Recording recording = recorder.Stop();

  auto heard = Heard(recording);
  ASSERT_TRUE(heard.has_value());
  auto [first, last] = *heard;
  CueSound sound = SoundOf(LetterCue::NothingMatched);
  EXPECT_NEAR(1000.0 * static_cast<double>(last - first) / kPulseSampleRate, sound.milliseconds, 10);
  EXPECT_NEAR(RisingZeroCrossings(recording, first, last), sound.pitch * sound.milliseconds / 1000, 3);
}

TEST_F(PulseTonePlayerTest, OpenAgainAfterCloseSoundsAgain) {
  PulseTonePlayer player("brellix tests");
  ASSERT_EQ(player.Open(), Reason());
  player.Close();
  ASSERT_EQ(player.Open(), Reason());
  MonitorRecorder recorder(*server_, kPulseSampleRate);
  std::this_thread::sleep_for(milliseconds(150));
  player.ToneOn(800, 100);
  std::this_thread::sleep_for(milliseconds(100));
  player.ToneOff();
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_TRUE(Heard(recorder.Stop()).has_value());
}

TEST(PulseTonePlayerWithoutAServer, OpenSaysSoAtOnceAndTheCallsStaySilent) {
  char folder[] = "/tmp/brellix-nosound-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ServerAddress nowhere(std::string("unix:") + folder + "/native");
  PulseTonePlayer player("brellix tests");
  auto start = steady_clock::now();
  Reason reason = player.Open();
  auto took = std::chrono::duration<double, std::milli>(steady_clock::now() - start).count();
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(JapaneseText(reason).find("サウンドサーバー"), std::string::npos) << reason;
  EXPECT_LT(took, kPulseConnectMilliseconds + 500.0);
  player.ToneOn(600, 100);
  player.Cue(LetterCue::Sent, 100);
  player.ToneOff();
  player.Close();
  rmdir(folder);
}

}  // namespace
}  // namespace brellix
