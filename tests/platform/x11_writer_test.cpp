// The sender against LibreOffice Writer in its GTK windows, on an X server of
// the test's own. Writer applies a key that types no character (BackSpace, a
// cursor key, Tab) only after the characters that come within a few
// milliseconds of it, so a voiced mark's join (the plain kana, then BackSpace
// and the voiced kana) left the plain kana there. Writer starts with a profile
// of the test's own (in 1 to 3 s); its text is read through the clipboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "x11_session_fixture.h"

namespace brellix {
namespace {

using Clock = std::chrono::steady_clock;

// How long Writer may take to show its window on a loaded machine.
constexpr auto kWriterStart = std::chrono::seconds(60);
// How long its text may take to come right.
constexpr auto kTextWait = std::chrono::seconds(10);

class WriterTest : public X11SessionTest {
 protected:
  WriterTest() : X11SessionTest(WithoutXterm()) {}

  static e2e::Desktop::Options WithoutXterm() {
    e2e::Desktop::Options options;
    options.startTarget = false;
    return options;
  }

  void SetUp() override {
    X11SessionTest::SetUp();
    std::filesystem::remove_all(profile_);
    std::filesystem::create_directories(profile_);
    const auto start = Clock::now();
    writer_ = e2e::ChildProcess::Spawn(
        {"soffice", "--writer", "--norestore", "--nologo", "-env:UserInstallation=file://" + profile_.string()},
        {"DISPLAY=" + desktop_.DisplayName(), "HOME=" + profile_.string(), "SAL_USE_VCLPLUGIN=gtk3"});
    bool shown = false;
    while (!shown && Clock::now() - start < kWriterStart) {
      shown = desktop_.Run({"xdotool", "search", "--onlyvisible", "--name", "LibreOffice Writer", "windowfocus",
                            "--sync"}) == 0;
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(shown) << "Writer showed no window";
    std::printf("Writer showed its window after %.1f s\n",
                std::chrono::duration<double>(Clock::now() - start).count());
    // The document takes keys some time after its window shows: a probe,
    // typed again until it comes back.
    bool takesKeys = false;
    while (!takesKeys && Clock::now() - start < kWriterStart) {
      ASSERT_TRUE(Type("0").ok);
      takesKeys = ReadText() == "0";
    }
    ASSERT_TRUE(takesKeys) << "Writer took no keys";
    std::printf("Writer took keys after %.1f s\n", std::chrono::duration<double>(Clock::now() - start).count());
  }

  void TearDown() override {
    writer_.Stop();
    std::filesystem::remove_all(profile_);
  }

  // Writer's whole text, selected and copied; the selection stays.
  std::string ReadText() {
    const std::filesystem::path copied = profile_ / "copied.txt";
    std::filesystem::remove(copied);
    desktop_.Run({"sh", "-c", "xdotool key --clearmodifiers ctrl+a ctrl+c && sleep 0.1 && "
                              "xclip -selection clipboard -o > '" + copied.string() + "'"});
    return e2e::ReadWholeFile(copied);
  }

  // Writer's whole text once it equals `expected`, or as it is after kTextWait.
  std::string TextWhenItIs(const std::string& expected) {
    const auto deadline = Clock::now() + kTextWait;
    std::string text = ReadText();
    while (text != expected && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      text = ReadText();
    }
    return text;
  }

  std::filesystem::path profile_ =
      std::filesystem::temp_directory_path() / ("brellix-writer-" + std::to_string(getpid()));
  e2e::ChildProcess writer_;
};

struct WriterRow {
  const char* name;
  std::vector<std::string> sends;  // one send each, as the keying loop makes them
  const char* text;                // Writer's text afterwards
};

// A row's text replaces the whole document, so each row starts from nothing.
TEST_F(WriterTest, KeysWithoutACharacterComeInTheirPlaceAmongCharacters) {
  const WriterRow rows[] = {
      {"a voiced mark's join", {"か", "{BACKSPACE}が"}, "が"},
      {"a semi-voiced mark's join", {"ハ", "{BACKSPACE}パ"}, "パ"},
      {"BackSpace between digits", {"12{BACKSPACE}3"}, "13"},
      {"two BackSpaces", {"456{BACKSPACE}{BACKSPACE}7"}, "47"},
      {"a cursor key", {"89{LEFT}0"}, "809"},
      {"Tab", {"1{TAB}2"}, "1\t2"},
  };
  for (const WriterRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The first key takes the place of the last reading's selection.
    for (const std::string& send : row.sends) {
      ASSERT_TRUE(Type(send).ok) << send;
    }
    EXPECT_EQ(TextWhenItIs(row.text), row.text);
  }
}

}  // namespace
}  // namespace brellix
