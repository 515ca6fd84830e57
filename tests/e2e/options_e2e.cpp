// The options dialog in the real program: opened from the main menu by the
// keyboard, the roles swapped by the keyboard and kept with OK in the settings
// file, and the new roles keyed with; Esc keeps the file as it was.

#include <gtest/gtest.h>

#include <vector>

#include "program_fixture.h"

namespace {

using brellix::Settings;
using brellix::SettingsFileBytes;
using brellix::e2e::FileBytes;
using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;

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

}  // namespace
