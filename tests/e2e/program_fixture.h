#pragma once
// The real program on a private X desktop, for end-to-end tests: brellix copied
// into a program folder of the test's own (with the help file and a settings
// file), trayer as the notification area, the target xterm focused, and the
// program driven by keyboard and mouse through XTest and xdotool.
//
//   class MyTest : public brellix::e2e::ProgramTest {};
//   TEST_F(MyTest, Something) {
//     StartKeying();
//     Key(Source::ShiftLeft, "･-");
//     EXPECT_TRUE(desktop_.WaitForReceived("a")) << KeyingReport();
//   }
//
// A derived fixture may put files of its own into the program folder before the
// program starts by overriding PrepareFolder, and may change the settings the
// folder gets by overriding InitialSettings.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "store/settings.h"

namespace brellix::e2e {

// Shift keys characters, Ctrl control codes. The times are roomier than the
// first-run ones so that a loaded machine still keys what the test means.
inline constexpr Settings kTestSettings{0, 2, 1, 150, 400, 5};
inline constexpr std::chrono::milliseconds kWaitLimit{10000};
// How long a menu command's effect may take to show on a loaded machine.
inline constexpr std::chrono::milliseconds kCommandLimit{10000};
inline constexpr std::string_view kTon = "\xEF\xBD\xA5";

struct TrayIconPlace {
  std::string window;
  int x, y, width, height;
};

// Runs a shell command and returns what it printed on standard output.
std::string Capture(const std::string& command);
// Polls until done() is true; false when the limit passes first.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);
// How long the program takes to end from now, to the millisecond; negative
// when it has not ended within the limit.
double MillisecondsUntilEnded(ChildProcess& program, std::chrono::milliseconds limit = kWaitLimit);
// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path);
// Writes the bytes as the whole file.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings file the program folder gets before the program starts.
  virtual Settings InitialSettings() const { return kTestSettings; }
  // Called with the program folder after the program and its files are copied
  // there, before the program starts.
  virtual void PrepareFolder(const std::filesystem::path& /*folder*/) {}

  // Starts the program of the program folder on the test's display (plain X11, no
  // D-Bus unless the extra environment gives a bus), with the arguments.
  ChildProcess StartProgram(const std::vector<std::string>& arguments = {},
                            const std::vector<std::string>& extraEnvironment = {}) const;
  // Waits until the main window is shown and takes it as mainWindow_; false on timeout.
  bool WaitForMainWindow();
  // Starts trayer as tray_ and waits for its panel; false on timeout.
  bool StartTrayer();

  // Runs an X client command on the test's display and returns its output.
  std::string X(const std::string& command) const;
  std::string Tree() const;
  // The top-level window captioned "Brellix".
  std::string MainWindow() const;
  // A top-level window of the program with the given caption, or "".
  std::string ProgramWindow(const std::string& caption) const;
  // The program's icon, embedded in trayer's panel, with its place on the screen.
  std::optional<TrayIconPlace> TrayIcon() const;
  bool Viewable(const std::string& window) const;
  std::string Icon() const;
  // True while the window's icon shows sending on (an icon other than the design one).
  bool SendingShown() const;

  // True while a menu of the program (its popup window) is mapped.
  bool MenuOpen() const;
  // Alt+M typed into the main window, then, once the menu's popup is mapped,
  // the access key, sent once; true when done() becomes true within the limit.
  bool ChooseFromMainMenu(const char* accessKey, const std::function<bool()>& done,
                          std::chrono::milliseconds limit = kCommandLimit);
  // Starts keying from the menu and gives the target the focus.
  void StartKeying();
  bool InNotificationArea() const;
  // Keys a code of tons and toos on the source in one helper process, followed
  // by the silence that finishes it, and fails the test when the lengths really
  // kept do not make that code at the times of keyingSettings_.
  void Key(Source source, std::string_view code);
  // How Key plays a code at the times of keyingSettings_.
  MorseTiming KeyTiming() const;
  // What every Key so far really kept, for failure messages.
  const std::string& KeyingReport() const { return keyingReport_; }

  Desktop desktop_;
  // The times the program keys with: InitialSettings() at first; a test that
  // changes them in the program sets them here too.
  Settings keyingSettings_{};
  ChildProcess tray_;
  ChildProcess program_;
  std::filesystem::path folder_;
  std::string mainWindow_;
  std::string designIcon_;
  std::string sendingOnIcon_;

 private:
  std::string keyingReport_;
};

}  // namespace brellix::e2e
