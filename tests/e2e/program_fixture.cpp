#include "program_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

namespace brellix::e2e {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr int kTonMs = 40;
constexpr int kTooMs = 350;
constexpr int kSignGapMs = 80;       // between the signs of one code: far below CharGap
constexpr milliseconds kCodeGap{900};  // after a code: well above CharGap
constexpr milliseconds kMenuOpens{400};
constexpr milliseconds kCommandLimit{4000};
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

bool WaitUntil(const std::function<bool()>& done, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

void ProgramTest::SetUp() {
  char pattern[] = "/tmp/brellix-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder_ = pattern;
  // A program folder of its own: the settings file there is the test's.
  fs::copy_file(BRELLIX_PROGRAM, folder_ / "brellix");
  fs::copy_file(BRELLIX_HELP_FILE, folder_ / "wendix.hlp");
  const std::vector<std::uint8_t> settings = SettingsFileBytes(InitialSettings(), {});
  std::ofstream(folder_ / "wendix.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(settings.data()), static_cast<std::streamsize>(settings.size()));
  PrepareFolder(folder_);

  const std::string display = "DISPLAY=" + desktop_.DisplayName();
  tray_ = ChildProcess::Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                               "--width", "64", "--height", "32", "--SetDockType", "false",
                               "--transparent", "false"},
                              {display});
  ASSERT_TRUE(WaitUntil([&] { return Tree().find("(\"panel\" \"trayer\")") != std::string::npos; }))
      << "trayer did not come up";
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
  const std::string needle = "\"" + caption + "\": (\"brellix\" \"brellix\")";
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

bool ProgramTest::Viewable(const std::string& window) const {
  return X("xwininfo -id " + window).find("IsViewable") != std::string::npos;
}

std::string ProgramTest::Icon() const { return X("xprop -id " + mainWindow_ + " _NET_WM_ICON"); }

// A loaded machine may open the menu later than the key arrives.
bool ProgramTest::ChooseFromMainMenu(const char* accessKey, const std::function<bool()>& done) {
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

void ProgramTest::StartKeying() {
  // Keying shows sending on in the window's icon.
  ASSERT_TRUE(ChooseFromMainMenu("s", [&] {
    const std::string icon = Icon();
    return !icon.empty() && icon != designIcon_;
  })) << "keying did not start";
  sendingOnIcon_ = Icon();
  desktop_.FocusTarget();
}

bool ProgramTest::InNotificationArea() const { return TrayIcon().has_value() && !Viewable(mainWindow_); }

void ProgramTest::Key(Source source, std::string_view code) {
  for (std::size_t i = 0; i < code.size();) {
    const bool ton = code.substr(i, kTon.size()) == kTon;
    i += ton ? kTon.size() : 1;
    desktop_.HoldFor(source, ton ? kTonMs : kTooMs).Wait();
    std::this_thread::sleep_for(milliseconds(kSignGapMs));
  }
  std::this_thread::sleep_for(kCodeGap);
}

}  // namespace brellix::e2e
