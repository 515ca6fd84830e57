// The real program on a private headless sway: started with --start, its key
// state read from a FIFO that plays an input device (BRELLIX_INPUT_DEVICES),
// typing through the compositor's virtual keyboard into foot.
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "program_fixture.h"
#include "store/custom_codes.h"
#include "store/settings.h"
#include "sway_desktop.h"

namespace brellix::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Shift and the left button key characters, Ctrl control codes; roomy times.
constexpr Settings kWaylandSettings{1, 2, 1, 150, 400, 5};
constexpr milliseconds kTonPress{50};
constexpr milliseconds kTooPress{300};
constexpr milliseconds kSignGap{100};
constexpr milliseconds kCodeGap{900};
const std::string kKanaCode = "--\xEF\xBD\xA5--";  // "--･--"
const std::string kKana = "\xE3\x81\x82";           // "あ"

// The writing end of the FIFO the program reads as an input device.
class RecordedDevice {
 public:
  explicit RecordedDevice(const fs::path& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
  ~RecordedDevice() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open() const { return fd_ >= 0; }
  // One key or button report, as the kernel sends it.
  void Report(std::uint16_t code, std::int32_t value) {
    input_event events[2]{};
    events[0].type = EV_KEY;
    events[0].code = code;
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    ASSERT_EQ(::write(fd_, events, sizeof events), static_cast<ssize_t>(sizeof events));
  }
  // Keys a code of tons and toos on the key or button, then waits for the gap that finishes it.
  void Key(std::uint16_t code, std::string_view signs) {
    for (std::size_t i = 0; i < signs.size();) {
      const bool ton = signs.substr(i, kTon.size()) == kTon;
      i += ton ? kTon.size() : 1;
      Report(code, 1);
      std::this_thread::sleep_for(ton ? kTonPress : kTooPress);
      Report(code, 0);
      std::this_thread::sleep_for(kSignGap);
    }
    std::this_thread::sleep_for(kCodeGap);
  }

 private:
  int fd_;
};

std::string Ton(int count) {
  std::string signs;
  for (int i = 0; i < count; ++i) signs += kTon;
  return signs;
}

TEST(WaylandProgram, MorseFromTheInputDeviceArrivesInFoot) {
  wayland_test::SwayDesktop desktop;
  desktop.StartTarget();

  char pattern[] = "/tmp/brellix-wl-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  fs::copy_file(BRELLIX_PROGRAM, folder / "brellix");
  fs::copy_file(BRELLIX_HELP_FILE, folder / "wendix.hlp");
  WriteFileBytes(folder / "wendix.dat", SettingsFileBytes(kWaylandSettings, {}));
  WriteFileBytes(folder / "custom.dat", CustomCodeFileBytes(CustomCodeTable{{kKanaCode}, {kKana}}).bytes);
  const fs::path fifo = folder / "device";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path runtime = folder / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);

  ChildProcess program = ChildProcess::Spawn(
      {(folder / "brellix").string(), "--start"},
      {"WAYLAND_DISPLAY=" + desktop.SocketPath(), "DISPLAY=", "XDG_RUNTIME_DIR=" + runtime.string(),
       "BRELLIX_INPUT_DEVICES=" + fifo.string(), "DBUS_SESSION_BUS_ADDRESS=disabled:", "HOME=" + folder.string(),
       "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM="});
  // No Qt plugin named (the tests run with offscreen): the program picks Wayland
  // itself. The main window maps as a Wayland client of sway; then the target
  // gets the focus back.
  ASSERT_TRUE(WaitUntil([&] { return desktop.SwayMessage("-t get_tree").find("\"Brellix\"") != std::string::npos; }))
      << desktop.SwayMessage("-t get_tree");
  ASSERT_TRUE(WaitUntil([&] {
    return desktop.SwayMessage("'[app_id=\"brellix-target-1\"] focus'").find("\"success\": true") !=
           std::string::npos;
  }));
  std::this_thread::sleep_for(milliseconds(500));  // the virtual keyboard of --start is made meanwhile

  RecordedDevice device(fifo);
  ASSERT_TRUE(device.Open());
  device.Key(KEY_LEFTSHIFT, Ton(3));  // s
  device.Key(BTN_LEFT, "---");        // o
  device.Key(KEY_LEFTSHIFT, Ton(3));  // s
  device.Key(KEY_LEFTCTRL, Ton(3));   // Shift for the next character
  device.Key(KEY_LEFTSHIFT, Ton(1) + "-");  // a, typed as A
  device.Key(KEY_LEFTSHIFT, kKanaCode);   // the custom code's kana

  EXPECT_EQ(desktop.WaitForReceived("sosA" + kKana), "sosA" + kKana);
  EXPECT_TRUE(program.Running());
  program.Stop();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace brellix::e2e
