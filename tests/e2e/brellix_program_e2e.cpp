// The real program on a private X desktop: keying started from its menu by the
// keyboard, Morse keyed on Shift and Ctrl arriving in the focused xterm, sending
// switched off and on, the window moved into the notification area and back.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "harness.h"
#include "store/settings.h"

namespace {

using brellix::e2e::ChildProcess;
using brellix::e2e::Desktop;
using brellix::e2e::Source;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Shift keys characters, Ctrl control codes. The times are roomier than the
// first-run ones so that a loaded machine still keys what the test means.
constexpr brellix::Settings kTestSettings{0, 2, 1, 150, 400, 5};
constexpr int kTonMs = 40;
constexpr int kTooMs = 350;
constexpr int kSignGapMs = 80;       // between the signs of one code: far below CharGap
constexpr milliseconds kCodeGap{900};  // after a code: well above CharGap
constexpr milliseconds kMenuOpens{400};
constexpr milliseconds kCommandLimit{4000};
constexpr int kMenuAttempts = 3;
constexpr milliseconds kWaitLimit{10000};
constexpr std::string_view kTon = "\xEF\xBD\xA5";

struct TrayIconPlace {
  std::string window;
  int x, y, width, height;
};

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool WaitUntil(const std::function<bool()>& done, milliseconds limit = kWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brellix-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // A program folder of its own: the settings file there is the test's.
    fs::copy_file(BRELLIX_PROGRAM, folder_ / "brellix");
    fs::copy_file(BRELLIX_HELP_FILE, folder_ / "wendix.hlp");
    const std::vector<std::uint8_t> settings = brellix::SettingsFileBytes(kTestSettings, {});
    std::ofstream(folder_ / "wendix.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(settings.data()), static_cast<std::streamsize>(settings.size()));

    const std::string display = "DISPLAY=" + desktop_.DisplayName();
    tray_ = ChildProcess::Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                 "--width", "64", "--height", "32", "--SetDockType", "false",
                                 "--transparent", "false"},
                                {display});
    ASSERT_TRUE(WaitUntil([&] { return Tree().find("(\"panel\" \"trayer\")") != std::string::npos; }))
        << "trayer did not come up";
    // Plain X11, and the notification area of the desktop rather than one over D-Bus.
    program_ = ChildProcess::Spawn({(folder_ / "brellix").string()},
                                   {display, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:"});
    ASSERT_TRUE(WaitUntil([&] {
      mainWindow_ = MainWindow();
      return !mainWindow_.empty() && Viewable(mainWindow_);
    })) << "the main window did not appear";
    designIcon_ = Icon();
    ASSERT_FALSE(designIcon_.empty()) << "the window has no icon";
  }

  void TearDown() override {
    program_.Stop();
    tray_.Stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string X(const std::string& command) const {
    return Capture("DISPLAY=" + desktop_.DisplayName() + " " + command + " 2>/dev/null");
  }
  std::string Tree() const { return X("xwininfo -root -tree"); }

  // The top-level window captioned "Brellix".
  std::string MainWindow() const {
    static const std::regex line(R"re((0x[0-9a-f]+) "Brellix": \("brellix" "brellix"\))re");
    std::smatch match;
    const std::string tree = Tree();
    return std::regex_search(tree, match, line) ? match[1].str() : std::string();
  }

  // The program's icon, embedded in trayer's panel, with its place on the screen.
  std::optional<TrayIconPlace> TrayIcon() const {
    static const std::regex line(
        R"re((0x[0-9a-f]+) "brellix": \("brellix" "brellix"\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))re");
    const std::string tree = Tree();
    for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it) {
      TrayIconPlace place{(*it)[1].str(), std::stoi((*it)[4].str()), std::stoi((*it)[5].str()),
                          std::stoi((*it)[2].str()), std::stoi((*it)[3].str())};
      if (place.width > 1 && place.height > 1 && Viewable(place.window)) return place;
    }
    return std::nullopt;
  }

  bool Viewable(const std::string& window) const {
    return X("xwininfo -id " + window).find("IsViewable") != std::string::npos;
  }
  std::string Icon() const { return X("xprop -id " + mainWindow_ + " _NET_WM_ICON"); }

  // Alt+M, then the access key, typed into the main window, until the command shows
  // its effect: a loaded machine may open the menu later than the key arrives.
  bool ChooseFromMainMenu(const char* accessKey, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < kMenuAttempts; ++attempt) {
      X("xdotool windowfocus --sync " + mainWindow_);
      X("xdotool key alt+m");
      std::this_thread::sleep_for(kMenuOpens);
      X(std::string("xdotool key ") + accessKey);
      if (WaitUntil(done, kCommandLimit)) return true;
      X("xdotool key Escape");  // a menu still open
    }
    return false;
  }

  void StartKeying() {
    // Keying shows sending on in the window's icon.
    ASSERT_TRUE(ChooseFromMainMenu("s", [&] {
      const std::string icon = Icon();
      return !icon.empty() && icon != designIcon_;
    })) << "keying did not start";
    sendingOnIcon_ = Icon();
    desktop_.FocusTarget();
  }

  bool InNotificationArea() const { return TrayIcon().has_value() && !Viewable(mainWindow_); }

  // Keys a code of tons and toos on the source, then waits until it is finished.
  void Key(Source source, std::string_view code) {
    for (std::size_t i = 0; i < code.size();) {
      const bool ton = code.substr(i, kTon.size()) == kTon;
      i += ton ? kTon.size() : 1;
      desktop_.HoldFor(source, ton ? kTonMs : kTooMs).Wait();
      std::this_thread::sleep_for(milliseconds(kSignGapMs));
    }
    std::this_thread::sleep_for(kCodeGap);
  }

  Desktop desktop_;
  ChildProcess tray_;
  ChildProcess program_;
  fs::path folder_;
  std::string mainWindow_;
  std::string designIcon_;
  std::string sendingOnIcon_;
};

TEST_F(ProgramTest, ShiftKeysSosIntoTheFocusedApplication) {
  StartKeying();
  Key(Source::ShiftLeft, "･･･");
  Key(Source::ShiftLeft, "---");
  Key(Source::ShiftRight, "･･･");
  EXPECT_TRUE(desktop_.WaitForReceived("sos")) << desktop_.Received();
}

TEST_F(ProgramTest, CtrlTonSwitchesSendingOffAndOnAgain) {
  StartKeying();
  Key(Source::CtrlLeft, "･");
  ASSERT_TRUE(WaitUntil([&] { return Icon() != sendingOnIcon_; })) << "the icon did not show sending off";
  EXPECT_NE(Icon(), designIcon_);

  Key(Source::ShiftLeft, "･");  // an "e" that is not sent
  Key(Source::ShiftLeft, "-");  // nor this "t"
  EXPECT_EQ(desktop_.Received(), "");

  Key(Source::CtrlLeft, "･");
  EXPECT_TRUE(WaitUntil([&] { return Icon() == sendingOnIcon_; })) << "the icon did not show sending on";
  Key(Source::ShiftLeft, "･");
  EXPECT_TRUE(desktop_.WaitForReceived("e")) << desktop_.Received();
}

TEST_F(ProgramTest, CtrlShiftCodeArmsShiftForTheNextLetterOnly) {
  StartKeying();
  Key(Source::CtrlLeft, "･･･");
  Key(Source::ShiftLeft, "･-");
  Key(Source::ShiftLeft, "･-");
  EXPECT_TRUE(desktop_.WaitForReceived("Aa")) << desktop_.Received();
}

TEST_F(ProgramTest, WindowGoesIntoTheNotificationAreaAndComesBackOnAClick) {
  ASSERT_FALSE(TrayIcon().has_value());  // no icon at start
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return InNotificationArea(); }))
      << "the window did not move into the notification area";

  const TrayIconPlace icon = *TrayIcon();
  X("xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
    std::to_string(icon.y + icon.height / 2) + " click 1");
  EXPECT_TRUE(WaitUntil([&] { return Viewable(mainWindow_) && !TrayIcon().has_value(); }))
      << "a click on the icon did not bring the window back";
}

TEST_F(ProgramTest, KeyingGoesOnWhileTheWindowIsInTheNotificationArea) {
  StartKeying();
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return InNotificationArea(); }));
  desktop_.FocusTarget();
  Key(Source::ShiftLeft, "-");
  EXPECT_TRUE(desktop_.WaitForReceived("t")) << desktop_.Received();
}

TEST_F(ProgramTest, ExitWhileKeyingEndsTheProgram) {
  StartKeying();
  ASSERT_TRUE(ChooseFromMainMenu("x", [&] { return !program_.Running(); })) << "the program did not end";
  EXPECT_EQ(program_.Wait(), 0);
}

}  // namespace
