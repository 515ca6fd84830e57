// The real program on a private X desktop keyed in the modes beyond press
// length, on the left and the right Ctrl as a switch interface or a USB paddle
// adapter sends them (XTest): two switches with presses of any length, a paddle
// in iambic B at two speeds, and a third switch that ends the letter at once.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "keying_schedules.h"
#include "program_fixture.h"

namespace {

using brellix::Settings;
using brellix::e2e::DescribeEdges;
using brellix::e2e::EndSwitchPlan;
using brellix::e2e::kPressSeed;
using brellix::e2e::kSlowCharGap;
using brellix::e2e::KeyingModeLines;
using brellix::e2e::kTestSettings;
using brellix::e2e::LatestBy;
using brellix::e2e::PaddleEdges;
using brellix::e2e::PlayedSpan;
using brellix::e2e::ProgramTest;
using brellix::e2e::RandomPressPlan;
using brellix::e2e::Source;
using brellix::e2e::TimedEdge;
using brellix::e2e::TwoSwitchEdges;
using brellix::e2e::WriteFileBytes;
namespace fs = std::filesystem;

void WriteLines(const fs::path& folder, const std::string& lines) {
  WriteFileBytes(folder / "brellix.ini", std::vector<std::uint8_t>(lines.begin(), lines.end()));
}

// Plays the edges on the desktop and waits until the text has arrived; the
// edges asked and made go into the failure message and the log.
class KeyingModeTest : public ProgramTest {
 protected:
  // Returns the edges' times as really made; empty when the helper failed.
  std::vector<double> Play(const std::vector<TimedEdge>& edges) {
    const std::optional<std::vector<double>> made = desktop_.PlayEdges(edges).Wait();
    EXPECT_TRUE(made.has_value()) << "the edge player failed";
    if (!made) return {};
    std::printf("edges made at most %.1f ms late, over %.0f ms\n", LatestBy(edges, *made), PlayedSpan(*made));
    return *made;
  }
  void ExpectText(const std::string& text, const std::vector<TimedEdge>& edges, const std::vector<double>& made) {
    EXPECT_TRUE(desktop_.WaitForReceived(text)) << "received \"" << desktop_.Received() << "\"\n  edges asked (made): "
                                                << DescribeEdges(edges, made);
  }
};

// The default roles stay (Ctrl keys control codes by length): the switches'
// part wins for the two Ctrl keys.
class TwoSwitchesTest : public KeyingModeTest {
 protected:
  void PrepareFolder(const fs::path& folder) override {
    WriteLines(folder, KeyingModeLines("two-switches", "left-ctrl", "right-ctrl"));
  }
};

TEST_F(TwoSwitchesTest, ParisWithPressesOfRandomLengthArrivesExactly) {
  StartKeying();
  const std::vector<TimedEdge> edges = TwoSwitchEdges("paris", RandomPressPlan(keyingSettings_.CharGap));
  std::printf("press lengths drawn with seed %u: %s\n", kPressSeed, DescribeEdges(edges, {}).c_str());
  const std::vector<double> made = Play(edges);
  ExpectText("paris", edges, made);
}

// A paddle on the two Ctrl keys, in iambic B at the speed of the parameter (WPM).
class PaddleTest : public KeyingModeTest, public ::testing::WithParamInterface<int> {
 protected:
  void PrepareFolder(const fs::path& folder) override {
    WriteLines(folder, KeyingModeLines("iambic-b", "left-ctrl", "right-ctrl", "none", GetParam()));
  }
};

TEST_P(PaddleTest, ParisKeyedInIambicBArrivesExactly) {
  StartKeying();
  const std::vector<TimedEdge> edges = PaddleEdges("paris", Source::CtrlLeft, Source::CtrlRight, GetParam());
  const std::vector<double> made = Play(edges);
  ExpectText("paris", edges, made);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PaddleTest, ::testing::Values(20, 35),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Wpm"; });

// A slow user's letter gap, two switches and the left Shift as the end switch.
class EndSwitchTest : public KeyingModeTest {
 protected:
  Settings InitialSettings() const override {
    Settings settings = kTestSettings;
    settings.CharGap = kSlowCharGap;
    return settings;
  }
  void PrepareFolder(const fs::path& folder) override {
    WriteLines(folder, KeyingModeLines("two-switches", "left-ctrl", "right-ctrl", "left-shift"));
  }
};

// Every silence is far shorter than the letter gap, so only the end switch
// parts the letters; the whole takes less than half of the three gaps it spares.
TEST_F(EndSwitchTest, SosTakesLessThanHalfTheTimeOfItsLetterGaps) {
  StartKeying();
  const std::vector<TimedEdge> edges = TwoSwitchEdges("sos", EndSwitchPlan());
  const std::vector<double> made = Play(edges);
  ExpectText("sos", edges, made);
  const double gaps = 3.0 * kSlowCharGap;
  std::printf("keyed in %.0f ms, %.2f of the %.0f ms of letter gaps\n", PlayedSpan(made), PlayedSpan(made) / gaps, gaps);
  EXPECT_LT(PlayedSpan(made), gaps / 2) << DescribeEdges(edges, made);
}

}  // namespace
