// The real program keying Japanese Morse on the us and jp layouts: DO on the
// Input key enters wabun mode, kana and their voiced and semi-voiced forms reach
// the xterm as hiragana, and SN brings the letters back.

#include <gtest/gtest.h>

#include <string>

#include "engine/morse_text.h"
#include "program_fixture.h"

namespace {

using brellix::e2e::ProgramTest;
using brellix::e2e::Source;

class WabunKeyingTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WabunKeyingTest, DoKanaMarksSnAndLettersTypeHiraganaThenLetters) {
  desktop_.SetLayout(GetParam());
  StartKeying();
  // DO, イ ロ ハ, カ and the voiced mark, ハ and the semi-voiced mark, SN, a b c.
  Key(Source::ShiftLeft,
      brellix::test::Code("-..--- .- .-.- -... .-.. .. -... ..--. ...-. .- -... -.-."));
  EXPECT_TRUE(desktop_.WaitForText("いろはがぱabc")) << desktop_.Received() << KeyingReport();
  // A mark rubs out the kana before it and types the joined one.
  EXPECT_EQ(desktop_.Received(), "いろはか\x7fがは\x7fぱabc");
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

INSTANTIATE_TEST_SUITE_P(Layouts, WabunKeyingTest, ::testing::Values("us", "jp"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
