// The real program on a private headless sway: started with --start, its key
// state read from a FIFO that plays an input device (BRELLIX_INPUT_DEVICES),
// typing through the compositor's virtual keyboard into foot.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "keying_schedules.h"
#include "platform/passing_messages.h"
#include "sway_desktop.h"
#include "wayland_program_rig.h"

namespace brellix::e2e {
namespace {

// The program started with --start on the desktop, keying on the folder's
// device; the changes ("NAME=value") replace the variables of the same names.
ChildProcess SpawnProgram(wayland_test::SwayDesktop& desktop, const WaylandProgramFolder& folder,
                          const std::vector<std::string>& changes = {}) {
  std::vector<std::string> environment = {
      "WAYLAND_DISPLAY=" + desktop.SocketPath(), "DISPLAY=", "XDG_RUNTIME_DIR=" + folder.Runtime().string(),
      "BRELLIX_INPUT_DEVICES=" + folder.Device().string(), "DBUS_SESSION_BUS_ADDRESS=disabled:",
      "HOME=" + folder.Folder().string(), "XDG_CACHE_HOME=", "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM="};
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('=') + 1);
    for (std::string& variable : environment) {
      if (variable.starts_with(name)) variable = change;
    }
  }
  return ChildProcess::Spawn({folder.Program().string(), "--start"}, environment);
}

// The program on the desktop, with its window mapped and foot focused again.
ChildProcess StartProgram(wayland_test::SwayDesktop& desktop, const WaylandProgramFolder& folder) {
  ChildProcess program = SpawnProgram(desktop, folder);
  // No Qt plugin named (the tests run with offscreen): the program picks Wayland
  // itself. The main window maps as a Wayland client of sway; then the target
  // gets the focus back.
  EXPECT_TRUE(WaitUntil([&] { return desktop.SwayMessage("-t get_tree").find("\"Brellix\"") != std::string::npos; }))
      << desktop.SwayMessage("-t get_tree");
  // Its app id is the desktop entry's name, so a dock shows the entry's icon for it.
  EXPECT_NE(desktop.SwayMessage("-t get_tree").find("\"app_id\": \"org.brellix.Brellix\""), std::string::npos)
      << desktop.SwayMessage("-t get_tree");
  EXPECT_TRUE(WaitUntil([&] { return desktop.FocusTarget(); }));
  // --start makes the program's virtual keyboard just before keying starts; the
  // headless sway has no keyboard of its own.
  EXPECT_TRUE(WaitUntil([&] { return desktop.SwayMessage("-t get_inputs").find("\"keyboard\"") != std::string::npos; }))
      << desktop.SwayMessage("-t get_inputs");
  return program;
}

// A long text, 1,000 of each of 31 characters in turn, and the custom text that types it.
constexpr std::string_view kLongTextCharacters = "abcdefghijklmnopqrstuvwxyz01234";
std::string LongText() {
  std::string text;
  for (char c : kLongTextCharacters) text += std::string(1000, c);
  return text;
}
std::string LongTextCode() {
  std::string code;
  for (char c : kLongTextCharacters) code += std::string("{") + c + " 1000}";
  return code;
}

// The program on a sway of its own, keying on its device into foot.
class WaylandProgram : public ::testing::Test {
 protected:
  // With brellix.ini holding the lines, and the settings given.
  void Start(const CustomCodeTable& codes = CustomCodeTable{{kKanaCode}, {kKana}}, const std::string& lines = {},
             const Settings& settings = kWaylandSettings) {
    desktop.StartTarget();
    folder.emplace(codes);
    WriteFileBytes(folder->Folder() / "wendix.dat", SettingsFileBytes(settings, {}));
    if (!lines.empty()) {
      WriteFileBytes(folder->Folder() / "brellix.ini", std::vector<std::uint8_t>(lines.begin(), lines.end()));
    }
    program = StartProgram(desktop, *folder);
    ASSERT_FALSE(HasFailure());
    device.emplace(folder->Device());
    ASSERT_TRUE(device->Open());
  }
  // In a keying mode of brellix.ini's lines.
  void StartInMode(const std::string& lines, const Settings& settings = kWaylandSettings) {
    Start(CustomCodeTable{{kKanaCode}, {kKana}}, lines, settings);
  }

  wayland_test::SwayDesktop desktop;
  std::optional<WaylandProgramFolder> folder;
  ChildProcess program;
  std::optional<RecordedDevice> device;
};

TEST_F(WaylandProgram, MorseFromTheInputDeviceArrivesInFoot) {
  ASSERT_NO_FATAL_FAILURE(Start());
  KeySosACapitalAndTheKana(*device);

  EXPECT_EQ(desktop.WaitForReceived("sosA" + kKana, std::chrono::seconds(10), kLateLetterWait), "sosA" + kKana);
  EXPECT_TRUE(program.Running());
  program.Stop();
}

// A custom text of 31,000 characters ("{a 1000}{b 1000}..."): unpaced, sway
// dropped foot after about 4,000 of them. It arrives whole and in order, foot
// stays; keyed again, SIGTERM cuts the send short at a key boundary.
TEST_F(WaylandProgram, ALongCustomTextArrivesWholeAndSigtermCutsItShort) {
  const std::string expected = LongText();
  ASSERT_NO_FATAL_FAILURE(Start(CustomCodeTable{{kKanaCode}, {LongTextCode()}}));

  device->Key(KEY_LEFTSHIFT, kKanaCode);
  const std::string received = desktop.WaitForReceived(expected, std::chrono::seconds(60), kLateLetterWait);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the text arrived changed or out of order";
  ASSERT_TRUE(program.Running());

  device->Key(KEY_LEFTSHIFT, kKanaCode);
  ASSERT_TRUE(WaitUntil([&] { return desktop.Received().size() >= expected.size() + 2000; }));
  ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
  const double took = MillisecondsUntilEnded(program);
  ASSERT_GE(took, 0) << "the program did not end";
  std::printf("the program ended %.0f ms after SIGTERM, %zu characters into the send\n", took,
              desktop.Received().size() - expected.size());
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_LT(desktop.WaitForReceived(expected).size(), 2 * expected.size()) << "the send was not cut short";
}

// The left and right Ctrl as two switches, through the input device: "paris"
// with presses of any length from 10 to 600 ms arrives exactly.
TEST_F(WaylandProgram, TwoSwitchesOnTheLeftAndRightCtrlKeyParisExactly) {
  ASSERT_NO_FATAL_FAILURE(StartInMode(KeyingModeLines("two-switches", "left-ctrl", "right-ctrl")));
  const std::vector<TimedEdge> edges = TwoSwitchEdges("paris", RandomPressPlan(kWaylandSettings.CharGap));
  std::printf("press lengths drawn with seed %u: %s\n", kPressSeed, DescribeEdges(edges, {}).c_str());
  const std::vector<double> made = device->Play(edges);
  std::printf("edges written at most %.1f ms late\n", LatestBy(edges, made));
  EXPECT_EQ(desktop.WaitForReceived("paris", std::chrono::seconds(10), kLateLetterWait), "paris")
      << DescribeEdges(edges, made);
}

// A paddle adapter's two sides, in iambic B at the speed of the parameter (WPM).
class WaylandPaddle : public WaylandProgram, public ::testing::WithParamInterface<int> {};

TEST_P(WaylandPaddle, ParisKeyedInIambicBArrivesExactly) {
  ASSERT_NO_FATAL_FAILURE(StartInMode(KeyingModeLines("iambic-b", "left-ctrl", "right-ctrl", "none", GetParam())));
  const std::vector<TimedEdge> edges = PaddleEdges("paris", Source::CtrlLeft, Source::CtrlRight, GetParam());
  const std::vector<double> made = device->Play(edges);
  std::printf("edges written at most %.1f ms late\n", LatestBy(edges, made));
  EXPECT_EQ(desktop.WaitForReceived("paris", std::chrono::seconds(10), kLateLetterWait), "paris")
      << DescribeEdges(edges, made);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WaylandPaddle, ::testing::Values(20, 35),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Wpm"; });

// A slow user's letter gap, and the left Shift ending each letter at once: the
// whole of "sos" takes less than half of the three gaps it spares.
TEST_F(WaylandProgram, AnEndSwitchKeysSosInLessThanHalfItsLetterGaps) {
  Settings slow = kWaylandSettings;
  slow.CharGap = kSlowCharGap;
  ASSERT_NO_FATAL_FAILURE(StartInMode(KeyingModeLines("two-switches", "left-ctrl", "right-ctrl", "left-shift"), slow));
  const std::vector<TimedEdge> edges = TwoSwitchEdges("sos", EndSwitchPlan());
  const std::vector<double> made = device->Play(edges);
  EXPECT_EQ(desktop.WaitForReceived("sos", std::chrono::seconds(10), kLateLetterWait), "sos")
      << DescribeEdges(edges, made);
  const double gaps = 3.0 * kSlowCharGap;
  std::printf("keyed in %.0f ms, %.2f of the %.0f ms of letter gaps\n", PlayedSpan(made), PlayedSpan(made) / gaps,
              gaps);
  EXPECT_LT(PlayedSpan(made), gaps / 2) << DescribeEdges(edges, made);
}

// How many windows captioned "Brellix" sway shows: the main window and its boxes.
int BrellixWindows(wayland_test::SwayDesktop& desktop) {
  const std::string tree = desktop.SwayMessage("-t get_tree");
  int count = 0;
  for (std::size_t at = tree.find("\"name\": \"Brellix\""); at != std::string::npos;
       at = tree.find("\"name\": \"Brellix\"", at + 1)) {
    ++count;
  }
  return count;
}

// The files left in a folder, for a failure message; empty when there are none.
std::string FilesIn(const std::filesystem::path& folder) {
  std::string names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    names += entry.path().filename().string() + " ";
  }
  return names;
}

// A logout or a service manager ends the program with SIGTERM, behind each box
// it can show at start: the one that no second start can be prevented (before
// the main window) and the one about the input devices (--start, beside it).
TEST_F(WaylandProgram, SigtermBehindEachStartUpBoxEndsTheProgram) {
  folder.emplace();
  WriteFileBytes(folder->Folder() / "home-file", {});  // a file: no cache folder can be made in it
  const struct {
    const char* box;
    std::vector<std::string> changes;
    int windows;  // the windows shown with the box
  } cases[] = {
      {"no second start prevented", {"XDG_RUNTIME_DIR=", "HOME=" + (folder->Folder() / "home-file").string()}, 1},
      {"the input devices", {"BRELLIX_INPUT_DEVICES=/nonexistent"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    program = SpawnProgram(desktop, *folder, c.changes);
    ASSERT_TRUE(WaitUntil([&] { return BrellixWindows(desktop) == c.windows; })) << desktop.SwayMessage("-t get_tree");
    // The box stays: nothing else comes while it is open.
    std::this_thread::sleep_for(kLateLetterWait);
    ASSERT_EQ(BrellixWindows(desktop), c.windows) << desktop.SwayMessage("-t get_tree");
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const double took = MillisecondsUntilEnded(program);
    ASSERT_GE(took, 0) << "the program ran on after SIGTERM";
    std::printf("%s: the program ended %.0f ms after SIGTERM\n", c.box, took);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(FilesIn(folder->Runtime()), "");
    program.Stop();
  }
}

// When the compositor goes away the program ends (status 1), and its lock and socket go with it.
TEST_F(WaylandProgram, LosingTheCompositorLeavesNoLockOrSocket) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NE(FilesIn(folder->Runtime()).find(".lock"), std::string::npos);
  ASSERT_NE(FilesIn(folder->Runtime()).find(".socket"), std::string::npos);
  desktop.EndCompositor();
  ASSERT_GE(MillisecondsUntilEnded(program), 0) << "the program ran on without its compositor";
  EXPECT_EQ(program.Wait(), 1);
  EXPECT_EQ(FilesIn(folder->Runtime()), "");
}

// Where sway shows the program's window: "x,y widthxheight", as grim takes it;
// empty while sway has no such window.
std::string WindowGeometry(wayland_test::SwayDesktop& desktop) {
  const std::string tree = desktop.SwayMessage("-t get_tree");
  const std::size_t name = tree.find("\"name\": \"Brellix\"");
  if (name == std::string::npos) return {};
  // A node's rect comes before its name.
  const std::size_t rect = tree.rfind("\"rect\": {", name);
  if (rect == std::string::npos) return {};
  const auto number = [&](const std::string& key) {
    const std::size_t at = tree.find("\"" + key + "\": ", rect);
    return at == std::string::npos ? std::string() : std::to_string(std::atoi(tree.c_str() + at + key.size() + 4));
  };
  return number("x") + "," + number("y") + " " + number("width") + "x" + number("height");
}

// What sway shows there, as a PNG from grim; empty when grim failed or the
// window is not drawn yet (one colour).
std::string Screenshot(wayland_test::SwayDesktop& desktop, const std::string& geometry,
                       const std::filesystem::path& file) {
  const std::string command = "WAYLAND_DISPLAY='" + desktop.SocketPath() + "' grim -g '" + geometry + "' '" +
                              file.string() + "' 2>/dev/null && identify -format %k '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> colours(::popen(command.c_str(), "r"), &::pclose);
  char count[32] = {};
  if (!colours || std::fgets(count, sizeof count, colours.get()) == nullptr || std::atoi(count) <= 1) return {};
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The keyed code is shown as it is keyed, and taken off the window as its
// send begins. During a long send (31,000 characters at the virtual keyboard's
// pace, about 15 s) the window shows that at once, as it was before the code:
// the windows go on while the send runs.
TEST_F(WaylandProgram, TheWindowIsRepaintedDuringALongSend) {
  const std::string expected = LongText();
  ASSERT_NO_FATAL_FAILURE(Start(CustomCodeTable{{kKanaCode}, {LongTextCode()}}));
  const std::string geometry = WindowGeometry(desktop);
  ASSERT_FALSE(geometry.empty()) << desktop.SwayMessage("-t get_tree");
  std::string before;
  // The window drawn after the start, and settled: two screenshots alike.
  ASSERT_TRUE(WaitUntil([&] {
    const std::string shot = Screenshot(desktop, geometry, folder->Folder() / "before.png");
    const bool settled = !shot.empty() && shot == before;
    before = shot;
    return settled;
  })) << "no screenshot of the window from grim";

  device->Key(KEY_LEFTSHIFT, kKanaCode);
  ASSERT_TRUE(WaitUntil([&] { return desktop.Received().size() >= 1000; }));
  bool shown = false;
  std::size_t receivedWhenShown = 0;
  while (!shown && desktop.Received().size() < expected.size() / 2) {
    shown = Screenshot(desktop, geometry, folder->Folder() / "during.png") == before;
    receivedWhenShown = desktop.Received().size();
  }
  std::printf("the window showed the send's start %zu characters into the send\n", receivedWhenShown);
  EXPECT_TRUE(shown) << "the window still showed the keyed code half-way through the send";
  EXPECT_TRUE(program.Running());
  program.Stop();
}

// The top band of the output, where a note in the corner shows; sway floats
// the program's main window (its size is fixed) in the middle, below it.
constexpr int kOutputWidth = 1024;
constexpr int kOutputHeight = 768;
constexpr int kTopBand = kOutputHeight / 4;

// The box around every pixel of the top band that differs between two
// pictures of the output, as x, y, width, height; nothing when they are alike.
struct Box {
  int x, y, width, height;
};
std::optional<Box> ChangedBox(const std::filesystem::path& before, const std::filesystem::path& after) {
  const std::string command = "convert '" + before.string() + "' '" + after.string() +
                              "' -compose difference -composite -crop " + std::to_string(kOutputWidth) + "x" +
                              std::to_string(kTopBand) +
                              "+0+0 -trim -format '%w %h %X %Y' info: 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), &::pclose);
  Box box{};
  if (!out || std::fscanf(out.get(), "%d %d %d %d", &box.width, &box.height, &box.x, &box.y) != 4) return {};
  // Alike pictures trim to a single pixel off the picture.
  if (box.x < 0 || box.y < 0) return {};
  return box;
}

// How many tiled and floating windows sway's tree holds, as "tiled floating".
std::string Windows(const std::string& tree) {
  const auto count = [&](const std::string& type) {
    int found = 0;
    for (std::size_t at = tree.find(type); at != std::string::npos; at = tree.find(type, at + 1)) ++found;
    return std::to_string(found);
  };
  return count("\"type\": \"con\"") + " " + count("\"type\": \"floating_con\"");
}

// The whole output, once it shows the same twice running; empty when grim failed.
std::string SettledOutput(wayland_test::SwayDesktop& desktop, const std::filesystem::path& file) {
  std::string last;
  std::string settled;
  WaitUntil([&] {
    const std::string shot = Screenshot(
        desktop, "0,0 " + std::to_string(kOutputWidth) + "x" + std::to_string(kOutputHeight), file);
    if (!shot.empty() && shot == last) settled = shot;
    last = shot;
    return !settled.empty();
  });
  return settled;
}

// A failed send is told in a small note in the top right corner of the output,
// whole, over the windows: no tile of its own and no floating window in sway's
// tree, the windows keep their places, and foot keeps the keyboard focus, so
// the next letter arrives there. The code after it takes the note away.
TEST_F(WaylandProgram, AFailedSendShowsASmallNoteInTheCornerAndFootKeepsTheFocus) {
  ASSERT_NO_FATAL_FAILURE(Start(CustomCodeTable{{kKanaCode}, {"x{NOPE}"}}));
  const std::filesystem::path withNote = folder->Folder() / "note.png";
  const std::filesystem::path without = folder->Folder() / "without.png";
  const std::filesystem::path after = folder->Folder() / "after.png";
  ASSERT_FALSE(SettledOutput(desktop, without).empty()) << "no picture of the output from grim";
  const std::string placeBefore = WindowGeometry(desktop);
  const std::string treeBefore = desktop.SwayMessage("-t get_tree");

  device->Key(KEY_LEFTSHIFT, kKanaCode);
  std::optional<Box> note;
  ASSERT_TRUE(WaitUntil([&] {
    return !SettledOutput(desktop, withNote).empty() && (note = ChangedBox(without, withNote)).has_value();
  })) << "no note showed";
  std::printf("the note: %dx%d at %d,%d\n", note->width, note->height, note->x, note->y);
  const std::string tree = desktop.SwayMessage("-t get_tree");
  EXPECT_EQ(Windows(tree), Windows(treeBefore)) << "the note is a window of sway's\n" << tree;
  EXPECT_EQ(tree.find("\"name\": \"ｴﾗｰ\""), std::string::npos) << "the note is a window\n" << tree;
  EXPECT_EQ(WindowGeometry(desktop), placeBefore) << "the windows moved for the note\n" << tree;
  EXPECT_EQ(desktop.FocusedAppId(), desktop.TargetAppId()) << "the note took the focus\n" << tree;
  // Whole, at the corner's margin: a note cut at the output's edge would touch it.
  EXPECT_EQ(note->x + note->width, kOutputWidth - kPassingNoteMargin);
  EXPECT_EQ(note->y, kPassingNoteMargin);
  // Small: the two lines and the reason, not a tile.
  EXPECT_LT(note->width, kOutputWidth / 2);
  EXPECT_LT(note->y + note->height, kTopBand);

  device->Key(KEY_LEFTSHIFT, Tons(1));
  EXPECT_EQ(desktop.WaitForReceived("e"), "e");
  ASSERT_FALSE(SettledOutput(desktop, after).empty());
  EXPECT_FALSE(ChangedBox(without, after).has_value()) << "the next code left the note shown";
  EXPECT_TRUE(program.Running());
  program.Stop();
}

}  // namespace
}  // namespace brellix::e2e
