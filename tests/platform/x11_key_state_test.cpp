// The sampler against a real X server: presses of known length made by a helper
// process are timed by polling, as the keying loop does.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "harness.h"
#include "held_sources.h"
#include "platform/posix/system_clock.h"
#include "platform/x11/x11_key_state.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/x11_session.h"
#include "x11_session_fixture.h"
#include "xkb_control.h"

// Xlib last: its macros (None, Bool) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace brellix {
namespace {

using e2e::Source;

constexpr std::uint32_t kPollPeriod = 10;  // the keying loop's default pause

// How long the server is kept stopped while a sample reads what it has been sent:
// far longer than reading a full socket takes.
constexpr std::chrono::milliseconds kServerHeld{200};

// The source a key or the button of the harness reads as.
SampledSource SampledAs(Source source) {
  switch (source) {
    case Source::ShiftLeft: return SampledSource::LeftShift;
    case Source::ShiftRight: return SampledSource::RightShift;
    case Source::CtrlLeft: return SampledSource::LeftCtrl;
    case Source::CtrlRight: return SampledSource::RightCtrl;
    case Source::LeftButton: return SampledSource::LeftButton;
  }
  return SampledSource::LeftButton;
}

// How the sample reads while the key or the button is held alone.
KeySample HeldAlone(Source source, bool otherKey = false) { return Held({SampledAs(source)}, otherKey); }

const KeySample kUp{};
const KeySample kLeftShift = HeldAlone(Source::ShiftLeft);
const KeySample kRightShift = HeldAlone(Source::ShiftRight);
const KeySample kLeftCtrl = HeldAlone(Source::CtrlLeft);
const KeySample kRightCtrl = HeldAlone(Source::CtrlRight);
const KeySample kTyped = Held({}, true);  // another key went down
const KeySample kLeftShiftTyped = HeldAlone(Source::ShiftLeft, true);

struct PressCase {
  Source source;
  int milliseconds;
};

const PressCase kPresses[] = {
    {Source::ShiftLeft, 60}, {Source::ShiftRight, 150}, {Source::CtrlLeft, 40},
    {Source::CtrlRight, 230}, {Source::LeftButton, 110},
};

e2e::Desktop::Options ServerOnly() {
  e2e::Desktop::Options options;
  options.startTarget = false;
  return options;
}

class KeyStateSamplerTest : public ::testing::TestWithParam<PressCase> {};

// Polls like the keying loop until the press has come and gone, and returns its
// measured length and the longest step between two polls near its edges.
struct Measured {
  std::uint32_t length = 0;
  std::uint32_t longestStep = 0;
  bool sawOtherSource = false;
  double held = -1;  // how long the helper really held it
};

std::optional<Measured> TimePress(KeyStateSampler& sampler, const KeySample& down, e2e::Hold& hold) {
  SystemClock clock;
  SystemPause pause;
  Measured measured;
  std::optional<std::uint32_t> pressedAt;
  std::uint32_t previous = clock.TickCount();
  const std::uint32_t start = previous;
  for (;;) {
    const KeySample sample = sampler.Sample();
    const std::uint32_t now = clock.TickCount();
    const std::uint32_t step = now - previous;
    previous = now;
    if (sample != KeySample{} && sample != down) measured.sawOtherSource = true;
    if (!pressedAt && sample == down) {
      pressedAt = now;
      measured.longestStep = std::max(measured.longestStep, step);
    } else if (pressedAt && sample == KeySample{}) {
      measured.longestStep = std::max(measured.longestStep, step);
      measured.length = now - *pressedAt;
      measured.held = hold.Wait();
      return measured;
    }
    if (now - start > 10000) return std::nullopt;
    pause.Sleep(kPollPeriod);
  }
}

TEST_P(KeyStateSamplerTest, TimesAPressToWithinOnePollPeriod) {
  const PressCase& press = GetParam();
  e2e::Desktop desktop(ServerOnly());
  auto opened = X11Session::Open(desktop.DisplayName());
  ASSERT_TRUE(opened.session) << opened.error;
  KeyStateSampler& sampler = opened.session->Sampler();
  ASSERT_EQ(sampler.Sample(), KeySample{});

  e2e::Hold hold = desktop.HoldFor(press.source, press.milliseconds, 50);
  const std::optional<Measured> measured = TimePress(sampler, HeldAlone(press.source), hold);
  ASSERT_TRUE(measured) << "the press was never seen";
  EXPECT_FALSE(measured->sawOtherSource);
  // Each edge is seen at the first poll after it, so the length is off by at
  // most one poll step (plus the truncation of both readings to milliseconds).
  // The helper reports the length it really held, which a loaded machine can
  // stretch beyond the length asked for.
  ASSERT_GE(measured->held, press.milliseconds);
  const double tolerance = measured->longestStep + 1.0;
  EXPECT_NEAR(measured->length, measured->held, tolerance)
      << "longest poll step " << measured->longestStep << " ms, asked " << press.milliseconds;
  EXPECT_EQ(sampler.Sample(), KeySample{});
}

std::string SourceName(const ::testing::TestParamInfo<PressCase>& info) {
  constexpr const char* kNames[] = {"ShiftLeft", "ShiftRight", "CtrlLeft", "CtrlRight", "LeftButton"};
  return kNames[static_cast<int>(info.param.source)];
}

INSTANTIATE_TEST_SUITE_P(Sources, KeyStateSamplerTest, ::testing::ValuesIn(kPresses), SourceName);

// A server of the test's own, a session on it, and the desktop's settings.
class KeyStateOnServerTest : public X11SessionTest {
 protected:
  KeyStateOnServerTest() : X11SessionTest(ServerOnly()), xkb_(desktop_.DisplayName()) {}
  KeyStateSampler& sampler() { return session_->Sampler(); }

  e2e::XkbControl xkb_;
};

TEST_F(KeyStateOnServerTest, SeesHeldSourcesTogether) {
  desktop_.Press(Source::CtrlRight);
  desktop_.Press(Source::LeftButton);
  EXPECT_EQ(sampler().Sample(), Held({SampledSource::RightCtrl, SampledSource::LeftButton}));
  desktop_.Press(Source::ShiftRight);
  EXPECT_EQ(sampler().Sample(),
            Held({SampledSource::RightCtrl, SampledSource::RightShift, SampledSource::LeftButton}));
  desktop_.Release(Source::CtrlRight);
  desktop_.Release(Source::LeftButton);
  EXPECT_EQ(sampler().Sample(), kRightShift);
  desktop_.Release(Source::ShiftRight);
  EXPECT_EQ(sampler().Sample(), KeySample{});
}

// A modifier that StickyKeys latched or locked, or a lock set another way, is
// in the modifier state but no key is down: it never reads as a press.
TEST_F(KeyStateOnServerTest, LatchedAndLockedModifiersAreNotDown) {
  xkb_.SetStickyKeys(true);
  ASSERT_TRUE(xkb_.StickyKeysOn());

  struct Tap {
    Source source;
    unsigned latched;  // what the tap leaves latched and locked
    unsigned locked;
  };
  // Sticky Shift: a tap latches, a second locks, a third unlocks; Ctrl likewise.
  for (const Tap& tap : {Tap{Source::ShiftLeft, e2e::kShiftBit, 0}, Tap{Source::ShiftLeft, 0, e2e::kShiftBit},
                         Tap{Source::CtrlRight, e2e::kControlBit, e2e::kShiftBit},
                         Tap{Source::ShiftRight, e2e::kControlBit, 0}}) {
    SCOPED_TRACE(static_cast<int>(tap.source));
    desktop_.Press(tap.source);
    EXPECT_NE(sampler().Sample(), KeySample{});
    desktop_.Release(tap.source);
    ASSERT_EQ(xkb_.Latched(), tap.latched);
    ASSERT_EQ(xkb_.Locked() & (e2e::kShiftBit | e2e::kControlBit), tap.locked);
    EXPECT_EQ(sampler().Sample(), KeySample{});
  }
  xkb_.SetStickyKeys(false);
  // A Shift or Ctrl locked without StickyKeys (a Shift Lock key) reads as up too.
  xkb_.Lock(e2e::kShiftBit | e2e::kControlBit, e2e::kShiftBit | e2e::kControlBit);
  ASSERT_EQ(xkb_.Locked() & (e2e::kShiftBit | e2e::kControlBit), e2e::kShiftBit | e2e::kControlBit);
  EXPECT_EQ(sampler().Sample(), KeySample{});
  desktop_.Press(Source::ShiftLeft);
  EXPECT_EQ(sampler().Sample(), kLeftShift);
  desktop_.Release(Source::ShiftLeft);
}

// The left button is the first physical button: a left-handed button map swaps
// the logical buttons, not the key.
TEST_F(KeyStateOnServerTest, LeftButtonIsThePhysicalOneUnderALeftHandedMap) {
  ASSERT_EQ(sampler().Sample(), KeySample{});
  xkb_.SetPointerMapping({3, 2, 1});

  struct ButtonCase {
    int physical;
    bool reads;
  };
  for (const ButtonCase c : {ButtonCase{1, true}, ButtonCase{3, false}, ButtonCase{2, false}}) {
    SCOPED_TRACE(c.physical);
    xkb_.FakeButton(c.physical, true);
    // Any other button is the user's hand at work, as another key is.
    EXPECT_EQ(sampler().Sample(), (KeySample{false, false, c.reads, !c.reads}));
    xkb_.FakeButton(c.physical, false);
    EXPECT_EQ(sampler().Sample(), KeySample{});
  }
}

// A layout option that turns Caps Lock into a Ctrl key (the left one, by its
// symbol) is followed at once.
TEST_F(KeyStateOnServerTest, FollowsAKeyBoundToCtrlAfterTheKeymapChanges) {
  const int capsKey = xkb_.KeycodeOf("Caps_Lock");
  ASSERT_NE(capsKey, 0);
  ASSERT_EQ(sampler().Sample(), KeySample{});
  ASSERT_EQ(desktop_.Run({"setxkbmap", "-layout", "us", "-option", "ctrl:nocaps"}), 0);
  xkb_.FakeKey(capsKey, true);
  EXPECT_EQ(sampler().Sample(), kLeftCtrl);
  xkb_.FakeKey(capsKey, false);
  EXPECT_EQ(sampler().Sample(), KeySample{});
}

// A second pair of master devices (a pointer and a keyboard, each with an XTest
// device of its own), as a second seat would add; its keys are pressed through
// its own XTest keyboard.
class SecondMaster {
 public:
  explicit SecondMaster(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
    int major = 2, minor = 2;
    XIQueryVersion(display_, &major, &minor);
  }
  ~SecondMaster() { XCloseDisplay(display_); }
  SecondMaster(const SecondMaster&) = delete;
  SecondMaster& operator=(const SecondMaster&) = delete;

  void Add() {
    char name[] = "second";
    XIAddMasterInfo add{XIAddMaster, name, True, True};
    XIChangeHierarchy(display_, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(display_, False);
    // This connection's XTest then types on the new pair.
    XISetClientPointer(display_, None, PointerId());
    XSync(display_, False);
  }
  void Remove() {
    XIRemoveMasterInfo remove{XIRemoveMaster, PointerId(), XIFloating, 0, 0};
    XIChangeHierarchy(display_, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XSync(display_, False);
  }
  void FakeKey(int keycode, bool down) {
    XTestFakeKeyEvent(display_, static_cast<unsigned>(keycode), down ? True : False, CurrentTime);
    XSync(display_, False);
  }

 private:
  int PointerId() {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllMasterDevices, &count);
    int id = 0;
    for (int i = 0; i < count; ++i) {
      if (std::string(devices[i].name) == "second pointer") id = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);
    return id;
  }

  Display* display_;
};

// The sampler made on a connection of the test's own, so that the test sees how
// often it read the state afresh.
class FollowedStateTest : public ::testing::Test {
 protected:
  FollowedStateTest()
      : desktop_(ServerOnly()),
        display_(XOpenDisplay(desktop_.DisplayName().c_str())),
        watch_(display_),
        sampler_(x11::MakeX11KeyStateSampler(display_, watch_)),
        xkb_(desktop_.DisplayName()),
        second_(desktop_.DisplayName()) {}
  ~FollowedStateTest() override {
    sampler_.reset();
    XCloseDisplay(display_);
  }

  e2e::Desktop desktop_;
  Display* display_;
  x11::MappingWatch watch_;
  std::unique_ptr<x11::X11KeyStateSampler> sampler_;
  e2e::XkbControl xkb_;
  SecondMaster second_;
};


// Samples follow the server's events: after the reading at the start, presses
// and releases are seen without the state being read again. (The first XTest
// key makes the server switch the core keyboard to the XTest device, which it
// tells as a new keyboard, so the count is taken after one.)
TEST_F(FollowedStateTest, FollowsPressesWithoutReadingTheStateAgain) {
  EXPECT_EQ(sampler_->Sample(), kUp);
  ASSERT_TRUE(sampler_->FollowsEvents());
  EXPECT_EQ(sampler_->Resyncs(), 1u);
  desktop_.Press(Source::ShiftLeft);
  desktop_.Release(Source::ShiftLeft);
  EXPECT_EQ(sampler_->Sample(), kUp);
  const std::uint64_t resyncs = sampler_->Resyncs();
  for (int i = 0; i < 20; ++i) {
    desktop_.Press(Source::ShiftLeft);
    desktop_.Press(Source::LeftButton);
    EXPECT_EQ(sampler_->Sample(), Held({SampledSource::LeftShift, SampledSource::LeftButton}));
    desktop_.Release(Source::ShiftLeft);
    desktop_.Release(Source::LeftButton);
    desktop_.Press(Source::CtrlRight);
    EXPECT_EQ(sampler_->Sample(), kRightCtrl);
    desktop_.Release(Source::CtrlRight);
    EXPECT_EQ(sampler_->Sample(), kUp);
  }
  EXPECT_EQ(sampler_->Resyncs(), resyncs);
}

// Where the events are followed, a sample tells each edge of the sources since
// the last one, oldest first, with its age: the edges of a press come however
// short it is, and their ages differ by its length.
TEST_F(FollowedStateTest, TellsEveryEdgeWithItsAge) {
  using Steady = std::chrono::steady_clock;
  ASSERT_EQ(sampler_->Sample(), kUp);
  ASSERT_TRUE(sampler_->Sample().edges.timed());
  const auto pressed = Steady::now();
  desktop_.Press(Source::ShiftLeft);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  desktop_.Press(Source::CtrlRight);
  desktop_.Release(Source::CtrlRight);  // between two samples
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  desktop_.Release(Source::ShiftLeft);
  const auto released = Steady::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto sampled = Steady::now();
  const KeySample sample = sampler_->Sample();
  EXPECT_EQ(sample, kUp);
  ASSERT_EQ(sample.edges.size(), 4u);
  const std::vector<std::pair<SampledSource, bool>> expected = {
      {SampledSource::LeftShift, true}, {SampledSource::RightCtrl, true}, {SampledSource::RightCtrl, false},
      {SampledSource::LeftShift, false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sample.edges[i].source, expected[i].first) << i;
    EXPECT_EQ(sample.edges[i].down, expected[i].second) << i;
    if (i > 0) {
      EXPECT_LE(sample.edges[i].ageMs, sample.edges[i - 1].ageMs) << "oldest first";
    }
  }
  const auto ms = [](Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The server's milliseconds and ours are each truncated: 2 ms either way.
  const double held = ms(released - pressed);
  EXPECT_NEAR(sample.edges[0].ageMs - sample.edges[3].ageMs, held, 2.0);
  EXPECT_LE(sample.edges[3].ageMs, ms(Steady::now() - released) + 1) << "never later than it happened";
  EXPECT_GE(sample.edges[3].ageMs + 2.0, ms(sampled - released) - 2.0);
  EXPECT_TRUE(sampler_->Sample().edges.empty()) << "each edge is told once";
}

// A click of the left button made and let go between two samples, inside a
// press of Shift or Ctrl (a quick click, a tap of a touchpad), is told as
// keys are: the keying loop then sees the button was used, whatever its role.
TEST_F(FollowedStateTest, AClickBetweenTwoSamplesIsTold) {
  for (const Source held : {Source::ShiftLeft, Source::CtrlRight}) {
    const KeySample reading = HeldAlone(held);
    SCOPED_TRACE(static_cast<int>(held));
    desktop_.Press(held);
    ASSERT_EQ(sampler_->Sample(), reading);
    desktop_.Press(Source::LeftButton);
    desktop_.Release(Source::LeftButton);
    const KeySample sample = sampler_->Sample();
    EXPECT_EQ(sample, reading);
    ASSERT_EQ(sample.edges.size(), 2u);
    EXPECT_EQ(sample.edges[0], (SourceEdge{SampledSource::LeftButton, true, sample.edges[0].ageMs}));
    EXPECT_EQ(sample.edges[1], (SourceEdge{SampledSource::LeftButton, false, sample.edges[1].ageMs}));
    desktop_.Release(held);
    EXPECT_EQ(sampler_->Sample(), kUp);
  }
}

// Where every sample queries, no edge is known: the samples are not timed.
TEST(QueriedStateTest, TellsNoEdges) {
  e2e::Desktop desktop(ServerOnly());
  Display* display = XOpenDisplay(desktop.DisplayName().c_str());
  ASSERT_NE(display, nullptr);
  {
    x11::MappingWatch watch(display);
    auto sampler = x11::MakeX11KeyStateSampler(display, watch, x11::EventFollowing::Never);
    desktop.Press(Source::ShiftLeft);
    const KeySample sample = sampler->Sample();
    EXPECT_EQ(sample, kLeftShift);
    EXPECT_FALSE(sample.edges.timed());
    EXPECT_TRUE(sample.edges.empty());
    desktop.Release(Source::ShiftLeft);
  }
  XCloseDisplay(display);
}

// Where the events may not tell the whole state, it is read afresh: each row
// presses a source, changes something while it is held, and releases it.
TEST_F(FollowedStateTest, ReadsTheStateAgainWhereItMayHaveBeenLost) {
  const int capsKey = xkb_.KeycodeOf("Caps_Lock");
  const int ctrlKey = xkb_.KeycodeOf("Control_L");
  ASSERT_NE(capsKey, 0);
  std::jthread resumer;  // continues a stopped server
  struct Row {
    const char* name;
    std::function<void()> press;
    KeySample beforeChange;
    std::function<void()> change;
    KeySample afterChange;
    std::uint64_t resyncs;  // readings the change causes
    std::function<void()> release;
  };
  const Row rows[] = {
      {"a device added while a key is down", [&] { desktop_.Press(Source::ShiftLeft); }, kLeftShift,
       [&] { second_.Add(); }, kLeftShift, 1, [&] { desktop_.Release(Source::ShiftLeft); }},
      // The sources are those of the core pair, as the queries read them.
      {"a key down on the added pair", [&] { second_.FakeKey(ctrlKey, true); }, kUp, [] {}, kUp, 0,
       [&] { second_.FakeKey(ctrlKey, false); }},
      {"a device removed while a key is down", [&] { desktop_.Press(Source::ShiftRight); }, kRightShift,
       [&] { second_.Remove(); }, kRightShift, 1, [&] { desktop_.Release(Source::ShiftRight); }},
      {"the keymap changed while a key is down",
       [&] {
         ASSERT_EQ(desktop_.Run({"setxkbmap", "-layout", "us", "-option", ""}), 0);
         xkb_.FakeKey(capsKey, true);
       },
       kTyped, [&] { ASSERT_EQ(desktop_.Run({"setxkbmap", "-layout", "us", "-option", "ctrl:nocaps"}), 0); }, kLeftCtrl,
       1, [&] { xkb_.FakeKey(capsKey, false); }},
      // 1,200 events wait, more than a sample reads one by one, and more than the
      // sampler's socket holds: the server keeps the rest back. It is stopped
      // for a while, so that it cannot pass them on while the sample reads.
      {"more events waiting than a sample takes", [&] { desktop_.Press(Source::ShiftLeft); }, kLeftShift,
       [&] {
         for (int i = 0; i < 600; ++i) {
           xkb_.FakeKey(ctrlKey, true);
           xkb_.FakeKey(ctrlKey, false);
         }
         desktop_.Press(Source::CtrlRight);
         const pid_t server = desktop_.ServerPid();
         ASSERT_EQ(kill(server, SIGSTOP), 0);
         resumer = std::jthread([server] {
           std::this_thread::sleep_for(kServerHeld);
           kill(server, SIGCONT);
         });
       },
       Held({SampledSource::LeftShift, SampledSource::RightCtrl}), 1,
       [&] {
         desktop_.Release(Source::ShiftLeft);
         desktop_.Release(Source::CtrlRight);
       }},
  };
  ASSERT_EQ(sampler_->Sample(), kUp);
  ASSERT_TRUE(sampler_->FollowsEvents());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.press();
    EXPECT_EQ(sampler_->Sample(), row.beforeChange);
    const std::uint64_t before = sampler_->Resyncs();
    row.change();
    EXPECT_EQ(sampler_->Sample(), row.afterChange);
    EXPECT_EQ(sampler_->Resyncs() - before, row.resyncs);
    row.release();
    EXPECT_EQ(sampler_->Sample(), kUp);
  }
}

// Between two runs of sampling nothing is watched; the next run starts from a
// reading of the state, whatever happened meanwhile.
TEST_F(FollowedStateTest, StartsEachRunFromAReading) {
  desktop_.Press(Source::ShiftLeft);
  EXPECT_EQ(sampler_->Sample(), kLeftShift) << "held before the first sample";
  sampler_->SamplingStopped();
  desktop_.Release(Source::ShiftLeft);
  desktop_.Press(Source::CtrlRight);
  const std::uint64_t before = sampler_->Resyncs();
  EXPECT_EQ(sampler_->Sample(), kRightCtrl);
  EXPECT_EQ(sampler_->Resyncs() - before, 1u);
  desktop_.Release(Source::CtrlRight);
  EXPECT_EQ(sampler_->Sample(), kUp);
}

// Another client's grab (an open menu grabs the keyboard and the pointer) does
// not keep the presses from the sampler.
TEST_F(FollowedStateTest, SeesPressesWhileAnotherClientGrabs) {
  desktop_.Press(Source::ShiftLeft);
  desktop_.Release(Source::ShiftLeft);
  ASSERT_EQ(sampler_->Sample(), kUp);
  const std::uint64_t resyncs = sampler_->Resyncs();
  Display* grabber = XOpenDisplay(desktop_.DisplayName().c_str());
  ASSERT_NE(grabber, nullptr);
  const Window root = DefaultRootWindow(grabber);
  ASSERT_EQ(XGrabKeyboard(grabber, root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  ASSERT_EQ(XGrabPointer(grabber, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
                         None, None, CurrentTime),
            GrabSuccess);
  XSync(grabber, False);
  desktop_.Press(Source::ShiftRight);
  desktop_.Press(Source::LeftButton);
  EXPECT_EQ(sampler_->Sample(), Held({SampledSource::RightShift, SampledSource::LeftButton}));
  desktop_.Release(Source::ShiftRight);
  desktop_.Release(Source::LeftButton);
  EXPECT_EQ(sampler_->Sample(), kUp);
  EXPECT_EQ(sampler_->Resyncs(), resyncs);
  XCloseDisplay(grabber);
}

// Whether another key went down since the last sample, as the keying loop asks
// it to tell the user typing (Shift for a capital, Ctrl+S) from Morse; each row
// is kept with the events followed and with a query at every sample.
class OtherKeyTest : public ::testing::TestWithParam<x11::EventFollowing> {
 protected:
  OtherKeyTest()
      : desktop_(ServerOnly()),
        display_(XOpenDisplay(desktop_.DisplayName().c_str())),
        watch_(display_),
        sampler_(x11::MakeX11KeyStateSampler(display_, watch_, GetParam())),
        xkb_(desktop_.DisplayName()) {}
  ~OtherKeyTest() override {
    sampler_.reset();
    XCloseDisplay(display_);
  }

  bool FollowsEvents() const { return GetParam() == x11::EventFollowing::WhereTheServerCan; }
  int Key(const char* name) { return xkb_.KeycodeOf(name); }

  // The first keycodes that have no symbols at all, as the program's mask key and its spares.
  std::vector<int> KeycodesWithoutSymbols() {
    int low = 0, high = 0;
    XDisplayKeycodes(display_, &low, &high);
    int perKeycode = 0;
    KeySym* symbols = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &perKeycode);
    std::vector<int> found;
    for (int code = low; code <= high && found.size() < 2; ++code) {
      const KeySym* first = symbols + (code - low) * perKeycode;
      if (std::all_of(first, first + perKeycode, [](KeySym symbol) { return symbol == NoSymbol; })) {
        found.push_back(code);
      }
    }
    XFree(symbols);
    return found;
  }

  // Gives the keycode one symbol (NoSymbol: none), from the sampler's own
  // connection as the program's own change of a spare keycode, or from another client.
  void Map(int keycode, KeySym symbol, bool asOwn) {
    KeySym symbols[] = {symbol, symbol};
    Display* by = asOwn ? display_ : XOpenDisplay(desktop_.DisplayName().c_str());
    if (asOwn) watch_.ExpectOwnSymbolChange(keycode, 1);
    XChangeKeyboardMapping(by, keycode, 2, symbols, 1);
    XSync(by, False);
    if (!asOwn) XCloseDisplay(by);
  }

  e2e::Desktop desktop_;
  Display* display_;
  x11::MappingWatch watch_;
  std::unique_ptr<x11::X11KeyStateSampler> sampler_;
  e2e::XkbControl xkb_;
};

TEST_P(OtherKeyTest, TellsAnotherKeyThatWentDownAndLeavesOutTheSourcesAndKeysWithoutSymbols) {
  const std::vector<int> spare = KeycodesWithoutSymbols();
  ASSERT_EQ(spare.size(), 2u);
  const int mask = spare[0];
  // Each row holds a source, presses the keys during it (or taps them between
  // two samples, which only the events show) and lets everything go.
  struct Row {
    const char* name;
    Source held;
    std::vector<int> keys;
    KeySample during;
    bool tapped = false;
    std::function<void()> before = [] {};
    std::function<void()> after = [] {};
  };
  const Row rows[] = {
      {"Shift held for a capital", Source::ShiftLeft, {Key("a")}, kLeftShiftTyped},
      {"a letter tapped between two samples", Source::ShiftLeft, {Key("a")}, kLeftShiftTyped, true},
      {"Ctrl+S", Source::CtrlRight, {Key("s")}, HeldAlone(Source::CtrlRight, true)},
      {"another modifier", Source::ShiftLeft, {Key("Alt_L")}, kLeftShiftTyped},
      {"the other Shift and both Ctrls are sources", Source::ShiftLeft,
       {Key("Shift_R"), Key("Control_L"), Key("Control_R")},
       Held({SampledSource::LeftShift, SampledSource::RightShift, SampledSource::LeftCtrl, SampledSource::RightCtrl})},
      {"the mask key, held", Source::ShiftLeft, {mask}, kLeftShift},
      {"the mask key, tapped", Source::ShiftLeft, {mask}, kLeftShift, true},
      // The keymap is followed: a spare counts while the program has it hold a
      // symbol, and so does a keycode another client maps.
      {"a spare holding a symbol", Source::ShiftLeft, {spare[1]}, kLeftShiftTyped, false,
       [&] { Map(spare[1], XK_x, true); }},
      {"the spare emptied again", Source::ShiftLeft, {spare[1]}, kLeftShift, false,
       [&] { Map(spare[1], NoSymbol, true); }},
      {"a keycode another client mapped", Source::ShiftLeft, {spare[1]}, kLeftShiftTyped, false,
       [&] { Map(spare[1], XK_y, false); }, [&] { Map(spare[1], NoSymbol, false); }},
  };
  ASSERT_EQ(sampler_->Sample(), kUp);
  ASSERT_EQ(sampler_->FollowsEvents(), FollowsEvents());
  for (const Row& row : rows) {
    if (row.tapped && !FollowsEvents()) continue;
    SCOPED_TRACE(row.name);
    row.before();
    desktop_.Press(row.held);
    EXPECT_EQ(sampler_->Sample(), HeldAlone(row.held));
    for (int key : row.keys) {
      xkb_.FakeKey(key, true);
      if (row.tapped) xkb_.FakeKey(key, false);
    }
    EXPECT_EQ(sampler_->Sample(), row.during);
    KeySample stillHeld = row.during;
    stillHeld.otherKey = false;
    EXPECT_EQ(sampler_->Sample(), stillHeld) << "a key goes down once";
    if (!row.tapped) {
      for (int key : row.keys) xkb_.FakeKey(key, false);
    }
    desktop_.Release(row.held);
    EXPECT_EQ(sampler_->Sample(), kUp);
    row.after();
  }

  // The first button is a source; another (Ctrl+wheel zooms) counts as a key
  // where the events are followed.
  desktop_.Press(Source::CtrlRight);
  xkb_.FakeButton(1, true);
  EXPECT_EQ(sampler_->Sample(), Held({SampledSource::RightCtrl, SampledSource::LeftButton}));
  for (int button : {3, 4, 2}) {
    SCOPED_TRACE(button);
    xkb_.FakeButton(button, true);
    xkb_.FakeButton(button, false);
    EXPECT_EQ(sampler_->Sample(), Held({SampledSource::RightCtrl, SampledSource::LeftButton}, FollowsEvents()));
  }
  xkb_.FakeButton(1, false);
  desktop_.Release(Source::CtrlRight);
  // A key held from before a press went down before it.
  xkb_.FakeKey(Key("a"), true);
  EXPECT_EQ(sampler_->Sample(), kTyped);
  desktop_.Press(Source::ShiftLeft);
  EXPECT_EQ(sampler_->Sample(), kLeftShift);
  desktop_.Release(Source::ShiftLeft);
  xkb_.FakeKey(Key("a"), false);
  EXPECT_EQ(sampler_->Sample(), kUp);
}

std::string FollowingName(const ::testing::TestParamInfo<x11::EventFollowing>& info) {
  return info.param == x11::EventFollowing::WhereTheServerCan ? "Events" : "Queries";
}

INSTANTIATE_TEST_SUITE_P(Sampling, OtherKeyTest,
                         ::testing::Values(x11::EventFollowing::WhereTheServerCan, x11::EventFollowing::Never),
                         FollowingName);

// The Ctrl and Shift keys by side, with the events followed and with a query at
// every sample.
class SidesTest : public OtherKeyTest {};

// Each step presses or lets go one key; the sample after it reads as the row
// says, and where the events are followed its one edge names the key's side.
// Both keys of a modifier held and one let go (a paddle's squeeze): the
// modifier stays down, and the side let go is told.
TEST_P(SidesTest, TellsTheSidesApart) {
  using S = SampledSource;
  struct Step {
    Source key;
    bool down;
    KeySample reads;
  };
  const Step steps[] = {
      {Source::CtrlLeft, true, Held({S::LeftCtrl})},
      {Source::CtrlRight, true, Held({S::LeftCtrl, S::RightCtrl})},
      {Source::CtrlLeft, false, Held({S::RightCtrl})},
      {Source::CtrlLeft, true, Held({S::LeftCtrl, S::RightCtrl})},
      {Source::CtrlRight, false, Held({S::LeftCtrl})},
      {Source::ShiftRight, true, Held({S::LeftCtrl, S::RightShift})},
      {Source::CtrlLeft, false, Held({S::RightShift})},
      {Source::ShiftLeft, true, Held({S::LeftShift, S::RightShift})},
      {Source::ShiftRight, false, Held({S::LeftShift})},
      {Source::ShiftLeft, false, kUp},
  };
  ASSERT_EQ(sampler_->Sample(), kUp);
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    if (step.down) {
      desktop_.Press(step.key);
    } else {
      desktop_.Release(step.key);
    }
    const KeySample sample = sampler_->Sample();
    EXPECT_EQ(sample, step.reads);
    EXPECT_EQ(sample.ctrl, sample.leftCtrl || sample.rightCtrl);
    EXPECT_EQ(sample.shift, sample.leftShift || sample.rightShift);
    if (!FollowsEvents()) {
      EXPECT_TRUE(sample.edges.empty());
      continue;
    }
    ASSERT_EQ(sample.edges.size(), 1u);
    EXPECT_EQ(sample.edges[0].source, SampledAs(step.key));
    EXPECT_EQ(sample.edges[0].down, step.down);
  }
}

// The side is the symbol's, not the key's place, and follows the keymap: the
// right Ctrl key given the symbol Control_L reads as the left Ctrl.
TEST_P(SidesTest, TheSideFollowsTheKeymap) {
  const int rightCtrl = Key("Control_R");
  ASSERT_NE(rightCtrl, 0);
  ASSERT_EQ(sampler_->Sample(), kUp);
  struct Row {
    KeySym symbol;
    KeySample reads;
  };
  for (const Row& row : {Row{XK_Control_L, kLeftCtrl}, Row{XK_Shift_R, kRightShift}, Row{XK_Control_R, kRightCtrl}}) {
    SCOPED_TRACE(row.symbol);
    Map(rightCtrl, row.symbol, false);
    xkb_.FakeKey(rightCtrl, true);
    EXPECT_EQ(sampler_->Sample(), row.reads);
    xkb_.FakeKey(rightCtrl, false);
    EXPECT_EQ(sampler_->Sample(), kUp);
  }
}

INSTANTIATE_TEST_SUITE_P(Sampling, SidesTest,
                         ::testing::Values(x11::EventFollowing::WhereTheServerCan, x11::EventFollowing::Never),
                         FollowingName);

// The keys the program types itself (Shift for a capital among them) are
// neither a source press nor another key once the sampler is told of the send,
// also when the user's Shift is held through it. Untold, they would be.
TEST_F(KeyStateOnServerTest, TheProgramsOwnKeysAreNoOtherKeyOnceItSaysSo) {
  ASSERT_EQ(sampler().Sample(), kUp);
  ASSERT_TRUE(Type("Ab").ok);
  sampler().SenderTyped();
  EXPECT_EQ(sampler().Sample(), kUp);
  desktop_.Press(Source::ShiftLeft);
  EXPECT_EQ(sampler().Sample(), kLeftShift);

  ASSERT_TRUE(Type("c").ok);  // the user's Shift is let go around the key and pressed again
  sampler().SenderTyped();
  EXPECT_EQ(sampler().Sample(), kLeftShift);
  desktop_.Release(Source::ShiftLeft);
  EXPECT_EQ(sampler().Sample(), kUp);

  ASSERT_TRUE(Type("d").ok);
  desktop_.Press(Source::ShiftLeft);
  EXPECT_EQ(sampler().Sample(), kLeftShiftTyped) << "untold, the program's key reads as the user's";
  desktop_.Release(Source::ShiftLeft);
  EXPECT_EQ(sampler().Sample(), kUp);

  // Nor are its own Shift presses (a capital, the user's Shift let go around a
  // key) edges of the source; a press of the user's during the send is.
  ASSERT_TRUE(Type("E").ok);
  sampler().SenderTyped();
  KeySample sample = sampler().Sample();
  EXPECT_EQ(sample, kUp);
  EXPECT_TRUE(sample.edges.empty());
  desktop_.Press(Source::ShiftLeft);
  ASSERT_EQ(sampler().Sample(), kLeftShift);
  ASSERT_TRUE(Type("f").ok);
  sampler().SenderTyped();
  sample = sampler().Sample();
  EXPECT_EQ(sample, kLeftShift);
  EXPECT_TRUE(sample.edges.empty());
  ASSERT_TRUE(Type("G").ok);
  desktop_.Release(Source::ShiftLeft);
  sampler().SenderTyped();
  sample = sampler().Sample();
  EXPECT_EQ(sample, kUp);
  ASSERT_EQ(sample.edges.size(), 1u);
  EXPECT_EQ(sample.edges[0].source, SampledSource::LeftShift);
  EXPECT_FALSE(sample.edges[0].down);
}

}  // namespace
}  // namespace brellix
