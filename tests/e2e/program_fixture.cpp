#include "program_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <vector>

namespace brellix::e2e {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Key plays a code by these shares of the program's times, so a press or a
// silence stays clear of the boundaries however the program's samples fall.
// On a loaded machine an edge comes late, which lengthens only the part it
// ends (the helper times each part from where the last really ended), and Key
// checks what was really kept. So a too and a code's last gap need only clear
// the boundary by the sampling slack; the ton and the gap between signs are
// what a late edge can push over it.
constexpr int kTonShareOfTooLength = 4;   // a ton a quarter of TooLength
constexpr int kTooBeyondTooLength = 100;  // a too this much longer than TooLength
constexpr int kSignGapShareOfCharGap = 5; // between signs, a fifth of CharGap
constexpr int kCodeGapBeyondCharGap = 250;  // after a code, this much longer than CharGap
// How far the program's view of a length may be from the helper's: a pass
// period (Wait) either way, plus the time a pass takes on a loaded machine.
constexpr int kSamplingSlack = 30;
// How long Alt+M may take to open the menu on a loaded machine.
constexpr milliseconds kMenuOpens{10000};
// Alt+M opens the menu and chooses nothing, so it alone may be sent again.
constexpr int kMenuAttempts = 3;
constexpr milliseconds kPollStep{50};

}  // namespace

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

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool WaitUntil(const std::function<bool()>& done, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

double MillisecondsUntilEnded(ChildProcess& program, milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  while (program.Running()) {
    if (std::chrono::steady_clock::now() - start >= limit) return -1;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void ProgramTest::SetUp() {
  keyingSettings_ = InitialSettings();
  char pattern[] = "/tmp/brellix-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder_ = pattern;
  // A program folder of its own: the settings file there is the test's.
  fs::copy_file(BRELLIX_PROGRAM, folder_ / "brellix");
  fs::copy_file(BRELLIX_HELP_FILE, folder_ / "wendix.hlp");
  const std::vector<std::uint8_t> settings = SettingsFileBytes(InitialSettings(), {});
  WriteFileBytes(folder_ / "wendix.dat", settings);
  PrepareFolder(folder_);

  ASSERT_TRUE(StartTrayer()) << "trayer did not come up";
  program_ = StartProgram();
  ASSERT_TRUE(WaitForMainWindow()) << "the main window did not appear";
  designIcon_ = Icon();
  ASSERT_FALSE(designIcon_.empty()) << "the window has no icon";
}

void ProgramTest::TearDown() {
  program_.Stop();
  tray_.Stop();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

ChildProcess ProgramTest::StartProgram(const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& extraEnvironment) const {
  std::vector<std::string> argv{(folder_ / "brellix").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Plain X11, and the notification area of the desktop rather than one over D-Bus.
  std::vector<std::string> environment = extraEnvironment;
  for (const std::string& fallback : {"DISPLAY=" + desktop_.DisplayName(), std::string("QT_QPA_PLATFORM=xcb"),
                                      std::string("DBUS_SESSION_BUS_ADDRESS=disabled:")}) {
    const std::string name = fallback.substr(0, fallback.find('=') + 1);
    bool given = false;
    for (const std::string& extra : extraEnvironment) given = given || extra.starts_with(name);
    if (!given) environment.push_back(fallback);
  }
  return ChildProcess::Spawn(argv, environment);
}

bool ProgramTest::StartTrayer() {
  tray_ = ChildProcess::Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                               "--width", "64", "--height", "32", "--SetDockType", "false",
                               "--transparent", "false"},
                              {"DISPLAY=" + desktop_.DisplayName()});
  return WaitUntil([&] { return Tree().find("(\"panel\" \"trayer\")") != std::string::npos; });
}

bool ProgramTest::WaitForMainWindow() {
  return WaitUntil([&] {
    mainWindow_ = MainWindow();
    return !mainWindow_.empty() && Viewable(mainWindow_);
  });
}

std::string ProgramTest::X(const std::string& command) const {
  return Capture("DISPLAY=" + desktop_.DisplayName() + " " + command + " 2>/dev/null");
}

std::string ProgramTest::Tree() const { return X("xwininfo -root -tree"); }

std::string ProgramTest::MainWindow() const { return ProgramWindow("Brellix"); }

std::string ProgramTest::ProgramWindow(const std::string& caption) const {
  const std::string needle = "\"" + caption + "\": (\"brellix\" \"org.brellix.Brellix\")";
  const std::string tree = Tree();
  const std::size_t at = tree.find(needle);
  if (at == std::string::npos) return {};
  const std::size_t lineStart = tree.rfind('\n', at) + 1;
  static const std::regex id(R"re(\s*(0x[0-9a-f]+) )re");
  std::smatch match;
  const std::string line = tree.substr(lineStart, at - lineStart + 1);
  return std::regex_search(line, match, id) ? match[1].str() : std::string();
}

std::optional<TrayIconPlace> ProgramTest::TrayIcon() const {
  // Qt titles the tray icon's window with the application's name.
  static const std::regex line(
      R"re((0x[0-9a-f]+) "org\.brellix\.Brellix": \("brellix" "org\.brellix\.Brellix"\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))re");
  const std::string tree = Tree();
  for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it) {
    TrayIconPlace place{(*it)[1].str(), std::stoi((*it)[4].str()), std::stoi((*it)[5].str()),
                        std::stoi((*it)[2].str()), std::stoi((*it)[3].str())};
    if (place.width > 1 && place.height > 1 && Viewable(place.window)) return place;
  }
  return std::nullopt;
}

bool ProgramTest::Viewable(const std::string& window) const {
  return X("xwininfo -id " + window).find("IsViewable") != std::string::npos;
}

std::string ProgramTest::Icon() const { return X("xprop -id " + mainWindow_ + " _NET_WM_ICON"); }

bool ProgramTest::SendingShown() const {
  const std::string icon = Icon();
  return !icon.empty() && icon != designIcon_;
}

bool ProgramTest::MenuOpen() const {
  static const std::regex window(R"re((0x[0-9a-f]+) "[^"]*": \("brellix" "org\.brellix\.Brellix"\))re");
  const std::string children = X("xwininfo -root -children");
  for (std::sregex_iterator it(children.begin(), children.end(), window), end; it != end; ++it) {
    // A popup window of the program's own that is not a tooltip. (Qt does not
    // always mark a menu's popup as a menu, so the type only rules out tooltips.)
    const std::string window = (*it)[1].str();
    const std::string info = X("xwininfo -id " + window);
    if (info.find("IsViewable") == std::string::npos ||
        info.find("Override Redirect State: yes") == std::string::npos) {
      continue;
    }
    if (X("xprop -id " + window + " _NET_WM_WINDOW_TYPE").find("TOOLTIP") == std::string::npos) return true;
  }
  return false;
}

// The access key goes only to an open menu, and only once: a second one could
// choose another item (or, for "s", stop what the first started).
bool ProgramTest::ChooseFromMainMenu(const char* accessKey, const std::function<bool()>& done,
                                     milliseconds limit) {
  // A menu closed by the last choice may still be going away.
  if (!WaitUntil([&] { return !MenuOpen(); }, kMenuOpens)) return false;
  for (int attempt = 0; attempt < kMenuAttempts; ++attempt) {
    X("xdotool windowfocus --sync " + mainWindow_);
    X("xdotool key alt+m");
    if (!WaitUntil([&] { return MenuOpen(); }, kMenuOpens)) continue;
    X(std::string("xdotool key ") + accessKey);
    if (WaitUntil(done, limit)) return true;
    if (MenuOpen()) X("xdotool key Escape");  // the key chose nothing; leave the menu closed
    return false;
  }
  return false;
}

void ProgramTest::StartKeying() {
  // Keying shows sending on in the window's icon.
  ASSERT_TRUE(ChooseFromMainMenu("s", [&] { return SendingShown(); })) << "keying did not start";
  sendingOnIcon_ = Icon();
  desktop_.FocusTarget();
}

bool ProgramTest::InNotificationArea() const { return TrayIcon().has_value() && !Viewable(mainWindow_); }

MorseTiming ProgramTest::KeyTiming() const {
  MorseTiming timing;
  timing.ton = keyingSettings_.TooLength / kTonShareOfTooLength;
  timing.too = keyingSettings_.TooLength + kTooBeyondTooLength;
  timing.signGap = keyingSettings_.CharGap / kSignGapShareOfCharGap;
  timing.codeGap = keyingSettings_.CharGap + kCodeGapBeyondCharGap;
  return timing;
}

void ProgramTest::Key(Source source, std::string_view code) {
  // The code and the silence that ends it, in one helper process.
  const std::string played = std::string(code) + " ";
  const std::optional<KeyedCode> keyed = desktop_.Play(source, played, KeyTiming()).Wait();
  ASSERT_TRUE(keyed.has_value()) << "the Morse player failed";
  keyingReport_ += "\n  keyed \"" + std::string(code) + "\": " + Describe(*keyed);
  // The program must read the same code wherever within the slack its samples fall.
  const double slack = kSamplingSlack + keyingSettings_.Wait;
  const std::string early = CodeOf(*keyed, keyingSettings_.TooLength - slack, keyingSettings_.CharGap - slack);
  const std::string late = CodeOf(*keyed, keyingSettings_.TooLength + slack, keyingSettings_.CharGap + slack);
  EXPECT_TRUE(early == played && late == played)
      << "the presses and silences really kept do not make \"" << code << "\": " << Describe(*keyed);
}

}  // namespace brellix::e2e
