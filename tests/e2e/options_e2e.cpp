// The options dialog in the real program: opened from the main menu by the
// keyboard, the roles swapped by the keyboard and kept with OK in the settings
// file, and the new roles keyed with; Esc keeps the file as it was; adaptive
// timing turned on in the keying dialog and followed at two speeds.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "store/custom_codes.h"

namespace {

using brellix::CustomCodeTable;
using brellix::ParseSettings;
using brellix::Settings;
using brellix::SettingsFileBytes;
using brellix::e2e::CodeOf;
using brellix::e2e::Describe;
using brellix::e2e::FileBytes;
using brellix::e2e::KeyedCode;
using brellix::e2e::MorseTiming;
using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;
using brellix::e2e::WriteFileBytes;

class OptionsTest : public ProgramTest {
 protected:
  std::string Dialog() const { return ProgramWindow("ｵﾌﾟｼｮﾝ"); }

  // Alt+M, then O; the dialog is shown and has the keyboard.
  void OpenOptions() {
    ASSERT_TRUE(ChooseFromMainMenu("o", [&] {
      const std::string dialog = Dialog();
      return !dialog.empty() && Viewable(dialog);
    })) << "the options dialog did not open";
    X("xdotool windowfocus --sync " + Dialog());
  }

  // Keys typed into the dialog one after another, e.g. "alt+t Left".
  void Type(const std::string& keys) { X("xdotool key --delay 100 " + keys); }

  std::vector<std::uint8_t> SettingsFile() const { return FileBytes(folder_ / "wendix.dat"); }
};

TEST_F(OptionsTest, RolesSwappedByKeyboardAreSavedAndCtrlThenKeysLetters) {
  OpenOptions();
  // Ctrl's row from "拡張" to "入力", Shift's from "入力" to "拡張", then Enter for OK.
  Type("alt+t Left alt+s Right Return");
  ASSERT_TRUE(WaitUntil([&] { return Dialog().empty(); })) << "the dialog did not close";
  // Click none, Ctrl Input, Shift Extended; the times as they were.
  EXPECT_EQ(SettingsFile(), SettingsFileBytes(Settings{0, 1, 2, 150, 400, 5}, {}));

  StartKeying();
  Key(Source::CtrlLeft, "･･･");
  Key(Source::CtrlLeft, "---");
  Key(Source::CtrlRight, "･･･");
  EXPECT_TRUE(desktop_.WaitForReceived("sos")) << desktop_.Received();
}

TEST_F(OptionsTest, EscapeKeepsTheSettingsFile) {
  const std::vector<std::uint8_t> before = SettingsFile();
  OpenOptions();
  Type("alt+t Left alt+w Up Escape");
  ASSERT_TRUE(WaitUntil([&] { return Dialog().empty(); })) << "the dialog did not close";
  EXPECT_EQ(SettingsFile(), before);

  // Shift still keys letters.
  StartKeying();
  Key(Source::ShiftLeft, "-");
  EXPECT_TRUE(desktop_.WaitForReceived("t")) << desktop_.Received();
}


// "paris paris paris" as played: one code per character, the space keyed as the
// custom code "･･--", a silence of the code gap after each code.
std::string ParisThrice() {
  const std::string ton(brellix::e2e::kTon);
  const std::string p = ton + "--" + ton, a = ton + "-", r = ton + "-" + ton, i = ton + ton, s = ton + ton + ton;
  const std::string space = ton + ton + "--";
  const std::string word = p + " " + a + " " + r + " " + i + " " + s + " ";
  return word + space + " " + word + space + " " + word;
}

// Adaptive timing turned on by the keyboard in the real program (the options
// dialog, then its keying dialog), starting from
// the first-run times, then keyed at 8 WPM, whose tons those times take for
// toos, and at once at 25 WPM, whose gaps between characters they take for
// gaps between signs.
class AdaptiveTimingTest : public OptionsTest {
 protected:
  Settings InitialSettings() const override { return brellix::kFirstRunSettings; }
  void PrepareFolder(const std::filesystem::path& folder) override {
    const brellix::EncodedCustomCodes encoded =
        brellix::CustomCodeFileBytes(CustomCodeTable{{std::string(brellix::e2e::kTon) + std::string(brellix::e2e::kTon) + "--"}, {" "}});
    WriteFileBytes(folder / "custom.dat", encoded.bytes);
  }

  // Plays the words at the timing and returns how many characters of the text
  // it took until every later one arrived right; the text's length when it never did.
  std::size_t KeyParis(const MorseTiming& timing, double limit, double slack) {
    desktop_.ClearReceived();
    const std::string played = ParisThrice();
    const std::optional<KeyedCode> keyed = desktop_.Play(Source::ShiftLeft, played, timing).Wait();
    EXPECT_TRUE(keyed.has_value()) << "the Morse player failed";
    if (!keyed) return kText.size();
    // A machine too loaded to keep the lengths says so here.
    EXPECT_EQ(CodeOf(*keyed, limit - slack, limit - slack), played) << Describe(*keyed);
    EXPECT_EQ(CodeOf(*keyed, limit + slack, limit + slack), played) << Describe(*keyed);
    std::size_t took = kText.size();
    WaitUntil([&] {
      const std::string got = desktop_.ReceivedText();
      for (took = 0; took < kText.size() && !got.ends_with(kText.substr(took)); ++took) {
      }
      return took <= kLearningCharacters;
    }, std::chrono::seconds(5));
    std::printf("  at %d ms a ton: right from character %zu of \"%s\", received \"%s\"\n", timing.ton, took + 1,
                kText.c_str(), desktop_.ReceivedText().c_str());
    return took;
  }

  const std::string kText = "paris paris paris";
  static constexpr std::size_t kLearningCharacters = 3;
};

TEST_F(AdaptiveTimingTest, FollowsEightThenTwentyFiveWpmAndKeepsTheLearnedTimes) {
  const std::vector<std::uint8_t> firstRun = SettingsFile();
  OpenOptions();
  // "入力方式" from the options dialog, its box on, OK; then the options dialog's OK.
  Type("alt+k");
  ASSERT_TRUE(WaitUntil([&] {
    const std::string keying = ProgramWindow("入力方式");
    return !keying.empty() && Viewable(keying);
  })) << "the keying dialog did not open";
  X("xdotool windowfocus --sync " + ProgramWindow("入力方式"));
  Type("alt+a Return");
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindow("入力方式").empty(); })) << "the keying dialog did not close";
  X("xdotool windowfocus --sync " + Dialog());
  Type("Return");
  ASSERT_TRUE(WaitUntil([&] { return Dialog().empty(); })) << "the dialog did not close";
  EXPECT_EQ(SettingsFile(), firstRun) << "the times are as they were";
  EXPECT_NE(brellix::e2e::ReadWholeFile(folder_ / "brellix.ini").find("AdaptiveTiming=1"), std::string::npos);

  StartKeying();
  // 8 WPM: a ton of 150 ms; 25 WPM: a ton of 48 ms.
  EXPECT_LE(KeyParis(MorseTiming{150, 450, 150, 450}, 280, 60), kLearningCharacters) << desktop_.ReceivedText();
  EXPECT_LE(KeyParis(MorseTiming{48, 144, 48, 144}, 90, 25), kLearningCharacters) << desktop_.ReceivedText();

  // Stopped, the program saves what it learned: times of a 25 WPM keyer.
  ASSERT_TRUE(ChooseFromMainMenu("s", [&] { return SettingsFile() != firstRun; })) << "nothing was saved at the stop";
  const std::vector<std::uint8_t> learnedFile = SettingsFile();
  const Settings learned = ParseSettings(learnedFile);
  EXPECT_GT(learned.TooLength, 55);
  EXPECT_LT(learned.TooLength, 135);
  EXPECT_GT(learned.CharGap, 55);
  EXPECT_LT(learned.CharGap, 135);
  EXPECT_EQ(learned.ClickRole, 0);
  EXPECT_EQ(learned.Wait, 10);

  // The dialog shows them: OK stores what its boxes show, and the file stays as it is.
  OpenOptions();
  Type("Return");
  ASSERT_TRUE(WaitUntil([&] { return Dialog().empty(); })) << "the dialog did not close";
  EXPECT_EQ(SettingsFile(), learnedFile);
}

}  // namespace
