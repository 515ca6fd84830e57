// The sidetone's and the cues' samples: pitch, volume, edges without clicks.
#include "platform/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace brellix {
namespace {

// Checks a tone synthesizer by rendering blocks of 16-bit samples and measuring them. The helpers
// reduce a block to a number: its peak, its rising zero crossings (the pitch), its largest
// sample-to-sample step (a click) or its sounding length. Each test makes its own synth, and
// rendering carries on from one block to the next, so the order of the calls is the timeline under
// test.
constexpr std::uint32_t kRate = 48000;

// Renders the synth's next stretch of time, so even a discarded result moves it on. A fraction of
// a sample is cut off: 50 ms gives 2400 samples.
std::vector<std::int16_t> Take(ToneSynth& synth, double milliseconds) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(milliseconds * kRate / 1000));
  synth.Render(samples.data(), samples.size());
  return samples;
}

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (auto s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// Counts steps from below zero to zero or above, one per cycle. A tone that starts at 0 has no
// negative sample before it, so its first cycle's start goes uncounted; the tests allow for that.
int RisingZeroCrossings(const std::vector<std::int16_t>& samples) {
  int count = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) count += samples[i - 1] < 0 && samples[i] >= 0;
  return count;
}

// The largest change from one sample to the next: a click is a jump far above
// what a sine of the pitch ever makes.
int LargestStep(const std::vector<std::int16_t>& samples) {
  int step = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) step = std::max(step, std::abs(samples[i] - samples[i - 1]));
  return step;
}

// The steepest step of a sine, peak * 2π * pitch / rate, rounded up, plus one for samples rounded
// to integers. At 600 Hz and a peak of 10000 that is 785.4, so 787.
int SineStep(double pitch, double peak) { return static_cast<int>(std::ceil(peak * 2 * std::numbers::pi * pitch / kRate)) + 1; }

// Length from the first nonzero sample through the last, zeros between them included: 0 5 0 7 0
// gives 3. An all-zero block needs its own answer, as the subtraction would go negative there.
std::size_t SoundingSamples(const std::vector<std::int16_t>& samples) {
  auto first = std::find_if(samples.begin(), samples.end(), [](auto s) { return s != 0; });
  auto last = std::find_if(samples.rbegin(), samples.rend(), [](auto s) { return s != 0; });
  return first == samples.end() ? 0 : static_cast<std::size_t>(last.base() - first);
}

TEST(ToneSynth, SilentUntilTheToneStartsThenSoundsItsPitchAndVolume) {
  ToneSynth synth(kRate);
  EXPECT_EQ(Peak(Take(synth, 50)), 0);
  synth.ToneOn(600, 100);
  auto second = Take(synth, 1000);
  // Over exactly one second the count of crossings is the pitch in Hz.
  EXPECT_NEAR(RisingZeroCrossings(second), 600, 1);
  EXPECT_NEAR(Peak(second), kToneFullScale, 2);
  EXPECT_EQ(second.front(), 0) << "the tone starts from silence";
  EXPECT_LE(LargestStep(second), SineStep(600, kToneFullScale));

  synth.ToneOn(1000, 50);  // a new pitch and volume while it sounds
  auto changed = Take(synth, 1000);
  EXPECT_NEAR(RisingZeroCrossings(changed), 1000, 1);
  EXPECT_NEAR(Peak(changed), kToneFullScale / 2, 2);
}

TEST(ToneSynth, TheToneRisesAndFallsOverItsRampWithoutAClick) {
  const std::size_t ramp = static_cast<std::size_t>(kToneRampMilliseconds * kRate / 1000);
  for (std::uint16_t pitch : {400, 600, 1000}) {
    SCOPED_TRACE(pitch);
    ToneSynth synth(kRate);
    synth.ToneOn(pitch, 100);
    auto rise = Take(synth, kToneRampMilliseconds);
    // The rise stays under its raised cosine, 0 at its start and full at its end.
    for (std::size_t i = 0; i < rise.size(); ++i) {
      double envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(ramp));
      ASSERT_LE(std::abs(rise[i]), kToneFullScale * envelope + 1) << "sample " << i;
    }
    auto held = Take(synth, 100);
    synth.ToneOff();
    // The extra millisecond puts the end of the fall inside this block, so its last sample must be
    // 0.
    auto fall = Take(synth, kToneRampMilliseconds + 1);
    EXPECT_GT(Peak(held), kToneFullScale - 2);
    auto after = Take(synth, 50);
    EXPECT_EQ(Peak(after), 0) << "silence once the fall is over";
    EXPECT_EQ(fall.back(), 0);
    // Joined into one run, so that a jump at the seam between two blocks counts as a step too.
    std::vector<std::int16_t> whole(rise);
    whole.insert(whole.end(), held.begin(), held.end());
    whole.insert(whole.end(), fall.begin(), fall.end());
    EXPECT_LE(LargestStep(whole), SineStep(pitch, kToneFullScale));
  }
}

TEST(ToneSynth, VolumeZeroIsSilentAndAResetSilencesAtOnce) {
  ToneSynth synth(kRate);
  synth.ToneOn(600, 0);
  EXPECT_EQ(Peak(Take(synth, 100)), 0);
  synth.ToneOn(600, 100);
  synth.Cue(LetterCue::NothingMatched, 100);
  Take(synth, 20);
  synth.Reset();
  // The peak covers the block from its first sample, so even a short fade after the reset would
  // fail.
  EXPECT_EQ(Peak(Take(synth, 20)), 0);
}

TEST(ToneSynth, EachCueSoundsItsOwnPitchForItsLengthThenStops) {
  std::vector<double> pitches;
  for (LetterCue cue : {LetterCue::Sent, LetterCue::NotSent, LetterCue::NothingMatched}) {
    SCOPED_TRACE(static_cast<int>(cue));
    CueSound sound = SoundOf(cue);
    ToneSynth synth(kRate);
    synth.Cue(cue, 100);
    // The 100 ms beyond the cue's length would catch one that sounds too long.
    auto samples = Take(synth, sound.milliseconds + 100);
    double sounded = 1000.0 * static_cast<double>(SoundingSamples(samples)) / kRate;
    EXPECT_NEAR(sounded, sound.milliseconds, 1.0);
    double crossings = RisingZeroCrossings(samples);
    EXPECT_NEAR(crossings, sound.pitch * sound.milliseconds / 1000, 2);
    EXPECT_LE(LargestStep(samples), SineStep(sound.pitch, kToneFullScale));
    pitches.push_back(sound.pitch);
  }
  // Sorting puts equal pitches side by side, the only place adjacent_find looks.
  std::sort(pitches.begin(), pitches.end());
  EXPECT_EQ(std::adjacent_find(pitches.begin(), pitches.end()), pitches.end()) << "each cue is told apart by its pitch";
}

TEST(ToneSynth, ACueBesideTheToneAddsToItWithoutClipping) {
  ToneSynth synth(kRate);
  synth.ToneOn(600, 100);
  Take(synth, 10);
  synth.Cue(LetterCue::Sent, 100);
  auto both = Take(synth, 30);
  // More than either sound's full scale alone, so the cue must add to the tone, not replace it.
  EXPECT_GT(Peak(both), kToneFullScale * 1.2);
  EXPECT_LT(Peak(both), 32767);
}

}  // namespace
}  // namespace brellix
