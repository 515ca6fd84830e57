// The waveOut tone player where wine offers no sound device (with_sound.sh none
// switches its audio drivers off): Open gives the reason, and the player stays silent.
#include <gtest/gtest.h>

#include "platform/win32/win32_tone_player.h"

namespace brellix {
namespace {

TEST(Win32TonePlayerWithoutADevice, OpenSaysSoEachRunAndTheCallsStaySilent) {
  Win32TonePlayer player;
  for (int run = 0; run < 2; ++run) {
    Reason reason = player.Open();
    EXPECT_EQ(JapaneseText(reason), "音を出す装置がありません。") << "run " << run;
    player.ToneOn(600, 100);
    player.Cue(LetterCue::Sent, 100);
    player.ToneOff();
    player.Close();
  }
}

}  // namespace
}  // namespace brellix
