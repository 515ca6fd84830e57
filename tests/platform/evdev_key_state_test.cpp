// The evdev sampler fed with recorded input_event streams through FIFOs, one
// FIFO per device: each step writes records (or unplugs or plugs a device) and
// the next sample must read as the table says.
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "held_sources.h"
#include "platform/evdev/evdev_key_state.h"

namespace brellix {
namespace {

namespace fs = std::filesystem;

const KeySample kNone{};
const KeySample kLeftCtrl = Held({SampledSource::LeftCtrl});
const KeySample kRightCtrl = Held({SampledSource::RightCtrl});
const KeySample kLeftShift = Held({SampledSource::LeftShift});
const KeySample kRightShift = Held({SampledSource::RightShift});
const KeySample kButton = Held({SampledSource::LeftButton});
const KeySample kTyped = Held({}, true);  // another key went down

// Lets the table name samples as unions of sources.
KeySample operator|(KeySample a, const KeySample& b) {
  for (const SampledSource source : {SampledSource::LeftCtrl, SampledSource::RightCtrl, SampledSource::LeftShift,
                                     SampledSource::RightShift, SampledSource::LeftButton}) {
    if (b.Down(source)) a.SetDown(source, true);
  }
  a.otherKey = a.otherKey || b.otherKey;
  return a;
}

constexpr uid_t kNobody = 65534;

input_event Record(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event event{};
  event.input_event_sec = 1766370000;  // as a device's clock would stamp it
  event.input_event_usec = 250000;
  event.type = type;
  event.code = code;
  event.value = value;
  return event;
}

using Records = std::vector<input_event>;

// One report of a keyboard as the kernel sends it: scan code, key, SYN_REPORT.
Records Key(std::uint16_t code, std::int32_t value) {
  return {Record(EV_MSC, MSC_SCAN, 0x700e1), Record(EV_KEY, code, value), Record(EV_SYN, SYN_REPORT, 0)};
}

// One report of a mouse: a little motion with the button.
Records Button(std::uint16_t code, std::int32_t value) {
  return {Record(EV_REL, REL_X, 3), Record(EV_MSC, MSC_SCAN, 0x90001), Record(EV_KEY, code, value),
          Record(EV_SYN, SYN_REPORT, 0)};
}

Records Join(std::initializer_list<Records> parts) {
  Records all;
  for (const Records& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Records kDropped = {Record(EV_SYN, SYN_DROPPED, 0)};

// A FIFO that plays one input device.
class FakeDevice {
 public:
  explicit FakeDevice(fs::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) std::perror("mkfifo");
  }
  ~FakeDevice() { Unplug(); }
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  const fs::path& Path() const { return path_; }

  // Opens the writing end; the sampler must have the reading end open already.
  void Plug() {
    if (writer_ < 0) writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer_, 0) << path_;
  }
  void Unplug() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }
  void WriteBytes(const void* data, std::size_t size) {
    ASSERT_EQ(::write(writer_, data, size), static_cast<ssize_t>(size));
  }
  void Write(const Records& records) { WriteBytes(records.data(), records.size() * sizeof(input_event)); }

 private:
  fs::path path_;
  int writer_ = -1;
};

class TempFolder {
 public:
  TempFolder() {
    // Under /tmp when root, so that the unprivileged user of the access test reaches it.
    const fs::path base = ::getuid() == 0 ? fs::path("/tmp") : fs::temp_directory_path();
    std::string pattern = (base / "brellix-evdev-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::perror("mkdtemp");
    path_ = pattern;
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// ---- The table ---------------------------------------------------------------

struct Step {
  enum class Action { Write, Unplug, Plug };
  int device;
  Action action;
  Records records;
  KeySample expected;  // the sample taken right after the step
};

Step Write(int device, Records records, KeySample expected) {
  return {device, Step::Action::Write, std::move(records), expected};
}
Step Unplug(int device, KeySample expected) { return {device, Step::Action::Unplug, {}, expected}; }
Step Plug(int device, KeySample expected) { return {device, Step::Action::Plug, {}, expected}; }

struct StreamCase {
  const char* name;
  std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& out, const StreamCase& c) { return out << c.name; }

const StreamCase kStreamCases[] = {
    {"LeftShiftPressAndRelease",
     {Write(0, Key(KEY_LEFTSHIFT, 1), kLeftShift), Write(0, Key(KEY_LEFTSHIFT, 0), kNone)}},
    {"RightShiftPressAndRelease",
     {Write(0, Key(KEY_RIGHTSHIFT, 1), kRightShift), Write(0, Key(KEY_RIGHTSHIFT, 0), kNone)}},
    {"LeftCtrlPressAndRelease", {Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl), Write(0, Key(KEY_LEFTCTRL, 0), kNone)}},
    {"RightCtrlPressAndRelease",
     {Write(0, Key(KEY_RIGHTCTRL, 1), kRightCtrl), Write(0, Key(KEY_RIGHTCTRL, 0), kNone)}},
    {"LeftButtonPressAndRelease", {Write(0, Button(BTN_LEFT, 1), kButton), Write(0, Button(BTN_LEFT, 0), kNone)}},
    {"AutoRepeatKeepsTheKeyDown",
     {Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl),
      Write(0, Join({Key(KEY_LEFTCTRL, 2), Key(KEY_LEFTCTRL, 2)}), kLeftCtrl), Write(0, Key(KEY_LEFTCTRL, 0), kNone)}},
    // Another key, mouse button or wheel step is only told to have come; motion
    // and touch are not counted.
    {"OtherKeysButtonsAndTheWheel",
     {Write(0, Join({Key(KEY_A, 1), Key(KEY_LEFTALT, 1), Key(KEY_CAPSLOCK, 1)}), kTyped), Write(0, {}, kNone),
      Write(1, Button(BTN_RIGHT, 1), kTyped), Write(1, Button(BTN_MIDDLE, 1), kTyped),
      Write(1, Join({Button(BTN_TOUCH, 1), {Record(EV_REL, REL_Y, 4), Record(EV_SYN, SYN_REPORT, 0)}}), kNone),
      Write(1, {Record(EV_REL, REL_WHEEL, -1), Record(EV_REL, REL_WHEEL_HI_RES, -120), Record(EV_SYN, SYN_REPORT, 0)},
            kTyped)}},
    {"ShiftHeldForACapital",
     {Write(0, Key(KEY_LEFTSHIFT, 1), kLeftShift),
      Write(0, Join({Key(KEY_A, 1), Key(KEY_A, 0)}), kLeftShift | kTyped), Write(0, Key(KEY_LEFTSHIFT, 0), kNone)}},
    {"CtrlSHeld",
     {Write(0, Key(KEY_RIGHTCTRL, 1), kRightCtrl), Write(0, Key(KEY_S, 1), kRightCtrl | kTyped),
      Write(0, Key(KEY_S, 0), kRightCtrl), Write(0, Key(KEY_RIGHTCTRL, 0), kNone)}},
    {"AKeyOnAnotherDeviceDuringAClick",
     {Write(1, Button(BTN_LEFT, 1), kButton), Write(0, Key(KEY_ENTER, 1), kButton | kTyped),
      Write(0, Key(KEY_ENTER, 0), kButton), Write(1, Button(BTN_LEFT, 0), kNone)}},
    {"ARepeatIsNoNewPress",
     {Write(0, Key(KEY_A, 1), kTyped), Write(0, Join({Key(KEY_A, 2), Key(KEY_A, 2)}), kNone),
      Write(0, Key(KEY_LEFTSHIFT, 1), kLeftShift), Write(0, Key(KEY_A, 2), kLeftShift),
      Write(0, Join({Key(KEY_A, 0), Key(KEY_LEFTSHIFT, 0)}), kNone)}},
    // Shift stays down while either side is, and each side reads as itself.
    {"BothShiftKeysOnOneDeviceUntilBothAreUp",
     {Write(0, Join({Key(KEY_LEFTSHIFT, 1), Key(KEY_RIGHTSHIFT, 1)}), kLeftShift | kRightShift),
      Write(0, Key(KEY_LEFTSHIFT, 0), kRightShift), Write(0, Key(KEY_RIGHTSHIFT, 0), kNone)}},
    // A paddle's two sides: one let go and pressed again while the other is held.
    {"LeftAndRightCtrlHeldTogether",
     {Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl), Write(0, Key(KEY_RIGHTCTRL, 1), kLeftCtrl | kRightCtrl),
      Write(0, Key(KEY_LEFTCTRL, 0), kRightCtrl), Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl | kRightCtrl),
      Write(0, Key(KEY_RIGHTCTRL, 0), kLeftCtrl), Write(0, Key(KEY_LEFTCTRL, 0), kNone)}},
    {"PressAndReleaseBetweenTwoSamplesIsNotSeen",
     {Write(0, Join({Key(KEY_LEFTSHIFT, 1), Key(KEY_LEFTSHIFT, 0)}), kNone)}},
    {"TwoDevicesHoldingTheSameKey",
     {Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl), Write(1, Key(KEY_LEFTCTRL, 1), kLeftCtrl),
      Write(0, Key(KEY_LEFTCTRL, 0), kLeftCtrl), Write(1, Key(KEY_LEFTCTRL, 0), kNone)}},
    // The two sides on two devices (a paddle adapter beside the keyboard).
    {"TwoDevicesHoldingEitherSide",
     {Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl), Write(1, Key(KEY_RIGHTCTRL, 1), kLeftCtrl | kRightCtrl),
      Write(0, Key(KEY_LEFTCTRL, 0), kRightCtrl), Write(1, Key(KEY_RIGHTCTRL, 0), kNone)}},
    {"TwoDevicesHoldingDifferentSources",
     {Write(0, Key(KEY_LEFTSHIFT, 1), kLeftShift), Write(1, Button(BTN_LEFT, 1), kLeftShift | kButton),
      Write(0, Key(KEY_LEFTSHIFT, 0), kButton), Write(1, Button(BTN_LEFT, 0), kNone)}},
    {"TwoDevicesReportingInOneSample",
     {Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl), Write(1, Key(KEY_LEFTSHIFT, 1), kLeftCtrl | kLeftShift),
      Write(0, Join({Key(KEY_LEFTCTRL, 0), Key(KEY_LEFTSHIFT, 1)}), kLeftShift)}},
    {"DeviceRemovedWhileAKeyIsDown",
     {Write(0, Key(KEY_LEFTSHIFT, 1), kLeftShift), Write(1, Key(KEY_LEFTCTRL, 1), kLeftCtrl | kLeftShift),
      Unplug(0, kLeftCtrl), Plug(0, kLeftCtrl), Write(0, Key(KEY_LEFTSHIFT, 1), kLeftCtrl | kLeftShift),
      Unplug(1, kLeftShift), Unplug(0, kNone)}},
    {"SynDroppedReleasesWhatThatDeviceHeld",
     {Write(0, Key(KEY_LEFTSHIFT, 1), kLeftShift), Write(1, Button(BTN_LEFT, 1), kLeftShift | kButton),
      // The events after SYN_DROPPED up to the next SYN_REPORT are incomplete.
      Write(0, Join({kDropped, {Record(EV_KEY, KEY_LEFTCTRL, 1)}}), kButton),
      Write(0, {Record(EV_SYN, SYN_REPORT, 0)}, kButton), Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl | kButton),
      Write(0, Key(KEY_LEFTCTRL, 0), kButton), Write(1, Button(BTN_LEFT, 0), kNone)}},
    // A SYN_DROPPED alone (the kernel sends one when it flushed the queue): the
    // report after it is whole and counts.
    {"SynDroppedWithNoReportAfterIt",
     {Write(0, Key(KEY_LEFTSHIFT, 1), kLeftShift), Write(0, kDropped, kNone), Write(0, Key(KEY_LEFTCTRL, 1), kLeftCtrl),
      Write(0, Key(KEY_LEFTCTRL, 0), kNone)}},
    {"SynDroppedInTheMiddleOfAReport",
     {Write(0, Join({kDropped, Key(KEY_LEFTSHIFT, 1), Key(KEY_LEFTCTRL, 1)}), kLeftCtrl),
      Write(0, Key(KEY_LEFTCTRL, 0), kNone)}},
};

class EvdevStreamTest : public ::testing::TestWithParam<StreamCase> {
 protected:
  TempFolder folder_;
};

TEST_P(EvdevStreamTest, SamplesFollowTheRecordedStreams) {
  FakeDevice keyboard(folder_.Path() / "keyboard");
  FakeDevice mouse(folder_.Path() / "mouse");
  std::array<FakeDevice*, 2> devices = {&keyboard, &mouse};
  EvdevKeyState::OpenResult opened = EvdevKeyState::OpenPaths({keyboard.Path(), mouse.Path()});
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  for (FakeDevice* device : devices) device->Plug();
  EXPECT_EQ(opened.sampler->Sample(), kNone);

  int index = 0;
  for (const Step& step : GetParam().steps) {
    FakeDevice& device = *devices.at(static_cast<std::size_t>(step.device));
    switch (step.action) {
      case Step::Action::Write: device.Write(step.records); break;
      case Step::Action::Unplug: device.Unplug(); break;
      case Step::Action::Plug: device.Plug(); break;
    }
    EXPECT_EQ(opened.sampler->Sample(), step.expected) << "after step " << index;
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, EvdevStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EvdevKeyStateTest, ARecordSplitAcrossWritesCountsOnceWhole) {
  TempFolder folder;
  FakeDevice device(folder.Path() / "switch");
  auto opened = EvdevKeyState::OpenPaths({device.Path()});
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  device.Plug();
  const input_event press = Record(EV_KEY, KEY_LEFTSHIFT, 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&press);
  device.WriteBytes(bytes, 10);
  EXPECT_EQ(opened.sampler->Sample(), kNone);
  device.WriteBytes(bytes + 10, sizeof press - 10);
  EXPECT_EQ(opened.sampler->Sample(), kLeftShift);
}

// The records stamped this many milliseconds after the first stamp of the streams.
Records At(Records records, int milliseconds) {
  for (input_event& event : records) {
    const long usec = 250000 + milliseconds * 1000L;
    event.input_event_sec = 1766370000 + usec / 1000000;
    event.input_event_usec = usec % 1000000;
  }
  return records;
}

// The sources' edges of a sample, with their ages less the youngest one's:
// how long before the last edge each came.
struct RelativeEdge {
  SampledSource source;
  bool down;
  std::uint32_t beforeLast;
  friend bool operator==(const RelativeEdge&, const RelativeEdge&) = default;
};

std::vector<RelativeEdge> RelativeEdges(const KeySample& sample) {
  std::vector<RelativeEdge> edges;
  if (sample.edges.empty()) return edges;
  const std::uint32_t youngest = sample.edges[sample.edges.size() - 1].ageMs;
  for (const SourceEdge& edge : sample.edges) edges.push_back({edge.source, edge.down, edge.ageMs - youngest});
  return edges;
}

std::ostream& operator<<(std::ostream& out, const RelativeEdge& e) {
  return out << "{" << static_cast<int>(e.source) << (e.down ? " down " : " up ") << e.beforeLast << " ms}";
}

// Each sample tells the edges since the last, across the devices in the order
// of their stamps, however short the press; a click of the left button inside
// a press of Shift is told even when the button is up again at the sample.
TEST(EvdevKeyStateTest, TellsTheEdgesOfAllDevicesInTheOrderOfTheirTimes) {
  TempFolder folder;
  FakeDevice keyboard(folder.Path() / "keyboard");
  FakeDevice mouse(folder.Path() / "mouse");
  auto opened = EvdevKeyState::OpenPaths({keyboard.Path(), mouse.Path()});
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  keyboard.Plug();
  mouse.Plug();
  EXPECT_TRUE(opened.sampler->Sample().edges.timed());

  keyboard.Write(At(Key(KEY_LEFTSHIFT, 1), 0));
  KeySample sample = opened.sampler->Sample();
  EXPECT_EQ(sample, kLeftShift);
  EXPECT_EQ(RelativeEdges(sample), (std::vector<RelativeEdge>{{SampledSource::LeftShift, true, 0}}));

  // Written as a device would stamp them, after the time they are stamped for.
  std::this_thread::sleep_for(std::chrono::milliseconds(70));
  // The mouse's click written after the keyboard's release, but stamped before it.
  keyboard.Write(Join({At(Key(KEY_LEFTCTRL, 1), 10), At(Key(KEY_LEFTCTRL, 0), 14), At(Key(KEY_LEFTSHIFT, 0), 60)}));
  mouse.Write(Join({At(Button(BTN_LEFT, 1), 20), At(Button(BTN_LEFT, 0), 25)}));
  sample = opened.sampler->Sample();
  EXPECT_EQ(sample, kNone);
  EXPECT_EQ(RelativeEdges(sample), (std::vector<RelativeEdge>{{SampledSource::LeftCtrl, true, 50},
                                                              {SampledSource::LeftCtrl, false, 46},
                                                              {SampledSource::LeftButton, true, 40},
                                                              {SampledSource::LeftButton, false, 35},
                                                              {SampledSource::LeftShift, false, 0}}));
  // A key held on both devices goes up only when both let go.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  keyboard.Write(At(Key(KEY_LEFTSHIFT, 1), 100));
  mouse.Write(At(Key(KEY_LEFTSHIFT, 1), 101));
  keyboard.Write(At(Key(KEY_LEFTSHIFT, 0), 102));
  sample = opened.sampler->Sample();
  EXPECT_EQ(sample, kLeftShift);
  EXPECT_EQ(RelativeEdges(sample), (std::vector<RelativeEdge>{{SampledSource::LeftShift, true, 0}}));
  // Both Ctrl keys held, the left let go while the right is held: each edge
  // names its side, and Ctrl reads down throughout.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  keyboard.Write(Join({At(Key(KEY_LEFTCTRL, 1), 150), At(Key(KEY_RIGHTCTRL, 1), 160), At(Key(KEY_LEFTCTRL, 0), 175)}));
  sample = opened.sampler->Sample();
  EXPECT_EQ(sample, kLeftShift | kRightCtrl);
  EXPECT_TRUE(sample.ctrl);
  EXPECT_EQ(RelativeEdges(sample), (std::vector<RelativeEdge>{{SampledSource::LeftCtrl, true, 25},
                                                              {SampledSource::RightCtrl, true, 15},
                                                              {SampledSource::LeftCtrl, false, 0}}));
  EXPECT_TRUE(opened.sampler->Sample().edges.empty()) << "each edge is told once";
}

// A stream whose stamps do not follow the time (a recording stamped 0, or at
// one moment) puts no edge before the sample that could first have read it.
TEST(EvdevKeyStateTest, StampsThatStandStillAreTimedByTheSamples) {
  using Steady = std::chrono::steady_clock;
  TempFolder folder;
  FakeDevice device(folder.Path() / "switch");
  auto opened = EvdevKeyState::OpenPaths({device.Path()});
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  device.Plug();
  opened.sampler->Sample();
  device.Write(Key(KEY_LEFTSHIFT, 1));
  KeySample sample = opened.sampler->Sample();
  const auto pressSampled = Steady::now();
  ASSERT_EQ(sample.edges.size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  device.Write(Key(KEY_LEFTSHIFT, 0));  // the same stamp as the press
  const auto beforeSample = Steady::now();
  sample = opened.sampler->Sample();
  const auto releaseSampled = Steady::now();
  ASSERT_EQ(sample.edges.size(), 1u);
  const auto ms = [](Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // At the sample before, the earliest it can be: the passes' spacing, as polling would measure.
  EXPECT_LE(sample.edges[0].ageMs, ms(releaseSampled - pressSampled) + 1);
  EXPECT_GE(sample.edges[0].ageMs + 1, ms(beforeSample - pressSampled));
}

// What was keyed while nobody sampled is not told as edges at the next start.
TEST(EvdevKeyStateTest, TheFirstSampleOfARunTellsNoEdges) {
  TempFolder folder;
  FakeDevice device(folder.Path() / "switch");
  auto opened = EvdevKeyState::OpenPaths({device.Path()});
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  device.Plug();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    device.Write(Join({At(Key(KEY_LEFTSHIFT, 1), 0), At(Key(KEY_LEFTSHIFT, 0), 5), At(Key(KEY_LEFTCTRL, 1), 8)}));
    KeySample sample = opened.sampler->Sample();
    EXPECT_EQ(sample, kLeftCtrl);
    EXPECT_TRUE(sample.edges.empty());
    device.Write(At(Key(KEY_LEFTCTRL, 0), 20));
    sample = opened.sampler->Sample();
    EXPECT_EQ(sample, kNone);
    EXPECT_EQ(sample.edges.size(), 1u);
    opened.sampler->SamplingStopped();
  }
}

TEST(EvdevKeyStateTest, TheEnvironmentVariableNamesTheDevices) {
  TempFolder folder;
  FakeDevice first(folder.Path() / "first");
  FakeDevice second(folder.Path() / "second");
  const std::string value = "::" + first.Path().string() + ":" + second.Path().string() + ":";
  EXPECT_EQ(SplitDevicePaths(value), (std::vector<std::string>{first.Path(), second.Path()}));

  ASSERT_EQ(::setenv(kInputDevicesVariable, value.c_str(), 1), 0);
  auto opened = EvdevKeyState::Open();
  ::unsetenv(kInputDevicesVariable);
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  first.Plug();
  second.Plug();
  second.Write(Button(BTN_LEFT, 1));
  EXPECT_EQ(opened.sampler->Sample(), kButton);
}

TEST(EvdevKeyStateTest, ANamedDeviceThatAppearsLaterIsRead) {
  TempFolder folder;
  FakeDevice present(folder.Path() / "present");
  const fs::path laterPath = folder.Path() / "later";
  auto opened = EvdevKeyState::OpenPaths({present.Path(), laterPath});
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  EXPECT_EQ(opened.sampler->Sample(), kNone);
  FakeDevice later(laterPath);
  EXPECT_EQ(opened.sampler->Sample(), kNone);  // now open for reading
  later.Plug();
  later.Write(Key(KEY_RIGHTSHIFT, 1));
  EXPECT_EQ(opened.sampler->Sample(), kRightShift);
}

TEST(EvdevKeyStateTest, NoNamedDeviceCanBeOpened) {
  TempFolder folder;
  const fs::path missing = folder.Path() / "missing";
  auto opened = EvdevKeyState::OpenPaths({missing});
  EXPECT_EQ(opened.sampler, nullptr);
  EXPECT_NE(JapaneseText(opened.error).find("BRELLIX_INPUT_DEVICES の入力デバイスを開けないため"), std::string::npos)
      << opened.error;
  EXPECT_NE(JapaneseText(opened.error).find(missing.string()), std::string::npos) << opened.error;
}

TEST(EvdevKeyStateTest, TheFolderIsFollowedAsDevicesComeAndGo) {
  TempFolder folder;
  FakeDevice first(folder.Path() / "event3");
  FakeDevice notAnEventNode(folder.Path() / "mouse0");
  auto opened = EvdevKeyState::OpenFolder(folder.Path());
  ASSERT_NE(opened.sampler, nullptr) << opened.error;
  first.Plug();
  first.Write(Key(KEY_LEFTSHIFT, 1));
  EXPECT_EQ(opened.sampler->Sample(), kLeftShift);

  FakeDevice added(folder.Path() / "event7");
  EXPECT_EQ(opened.sampler->Sample(), kLeftShift);  // the new node is opened
  added.Plug();
  added.Write(Key(KEY_LEFTCTRL, 1));
  EXPECT_EQ(opened.sampler->Sample(), kLeftCtrl | kLeftShift);

  // Removing a node with its key down lets go of that key.
  fs::remove(first.Path());
  EXPECT_EQ(opened.sampler->Sample(), kLeftCtrl);
  added.Write(Key(KEY_LEFTCTRL, 0));
  EXPECT_EQ(opened.sampler->Sample(), kNone);
}

TEST(EvdevKeyStateTest, AFolderWithoutDevicesSaysSo) {
  TempFolder folder;
  auto opened = EvdevKeyState::OpenFolder(folder.Path());
  EXPECT_EQ(opened.sampler, nullptr);
  EXPECT_EQ(JapaneseText(opened.error),
            "キーボードやマウスの入力デバイスが /dev/input に見つからないため、"
            "Ctrl・Shift・左ボタンの状態を読めません。");
}

// Without read access to any device the reason says what to do. Run in a child
// process as an unprivileged user, since root may read anything.
TEST(EvdevKeyStateDeathTest, NoAccessToAnyDeviceSaysWhatToDo) {
  TempFolder folder;
  FakeDevice device(folder.Path() / "event0");
  ::chmod(device.Path().c_str(), 0);
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(2);
        auto opened = EvdevKeyState::OpenFolder(folder.Path());
        std::fputs(JapaneseText(opened.error).c_str(), stderr);
        std::_Exit(opened.sampler == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "入力デバイス \\(/dev/input\\) を読む権限がないため.*input グループに加える: sudo usermod -aG input"
      ".*udev.*TAG\\+=\"uaccess\"");
}

}  // namespace
}  // namespace brellix
