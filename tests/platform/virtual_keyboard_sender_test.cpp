// The virtual-keyboard sender against a real compositor: a headless sway of the
// test's own, with foot running `cat > file` focused; what the file receives is
// what the focused application got.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/background_key_sender.h"
#include "platform/keysyms.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/utf8.h"
#include "platform/wayland/virtual_keyboard_sender.h"
#include "platform/wayland/wayland_round_trip.h"
#include "platform/posix/system_clock.h"
#include "send_timelines.h"
#include "sway_desktop.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace brellix {
namespace {

using wayland_test::SwayDesktop;

std::vector<KeyStroke> Text(std::u32string_view text) {
  std::vector<KeyStroke> strokes;
  for (char32_t c : text) strokes.push_back(KeyStroke::Char(c));
  return strokes;
}

// A second keyboard on the seat, standing in for the user's own, that holds
// Shift down and can type "x" with it, or hold "x" down.
class HeldShiftKeyboard {
 public:
  static constexpr std::uint32_t kShiftKey = 42;  // evdev KEY_LEFTSHIFT
  static constexpr std::uint32_t kXKey = 45;      // evdev KEY_X

  explicit HeldShiftKeyboard(const std::string& socket) : display_(wl_display_connect(socket.c_str())) {
    if (display_ == nullptr) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kListener, this);
    wl_display_roundtrip(display_);
    if (seat_ == nullptr || manager_ == nullptr) return;
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    const std::string keymap =
        "xkb_keymap {\n"
        "xkb_keycodes \"held\" { minimum = 8; maximum = 255; <LFSH> = 50; <AB02> = 53; };\n"
        "xkb_types \"held\" {\n"
        "  type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; };\n"
        "  type \"TWO_LEVEL\" { modifiers = Shift; map[Shift] = Level2;\n"
        "    level_name[Level1] = \"Base\"; level_name[Level2] = \"Shift\"; };\n"
        "};\n"
        "xkb_compatibility \"held\" { };\n"
        "xkb_symbols \"held\" {\n"
        "  key <LFSH> { type = \"ONE_LEVEL\", [ Shift_L ] };\n"
        "  key <AB02> { type = \"TWO_LEVEL\", [ x, X ] };\n"
        "  modifier_map Shift { <LFSH> };\n"
        "};\n};\n";
    const int fd = memfd_create("held-keymap", MFD_CLOEXEC);
    const std::size_t size = keymap.size() + 1;
    if (fd < 0 || write(fd, keymap.c_str(), size) != static_cast<ssize_t>(size)) return;
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    close(fd);
    ready_ = wl_display_roundtrip(display_) >= 0;
  }
  ~HeldShiftKeyboard() {
    if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (manager_ != nullptr) zwp_virtual_keyboard_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
  }
  HeldShiftKeyboard(const HeldShiftKeyboard&) = delete;
  HeldShiftKeyboard& operator=(const HeldShiftKeyboard&) = delete;

  bool Ready() const { return ready_; }
  void ShiftDown() {
    Key(kShiftKey, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 1, 0, 0, 0);  // Shift is the first modifier
    wl_display_roundtrip(display_);
  }
  void TypeX() {
    Key(kXKey, WL_KEYBOARD_KEY_STATE_PRESSED);
    Key(kXKey, WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_roundtrip(display_);
  }
  void ShiftUp() {
    Key(kShiftKey, WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    wl_display_roundtrip(display_);
  }
  void HoldX(bool down) {
    Key(kXKey, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_roundtrip(display_);
  }

 private:
  void Key(std::uint32_t key, std::uint32_t state) { zwp_virtual_keyboard_v1_key(keyboard_, 0, key, state); }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* self = static_cast<HeldShiftKeyboard*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
      self->manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kListener = {&Global, &GlobalRemove};

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  bool ready_ = false;
};

// One sway and one sender per test process; each test types into a new target.
// The sender's keyboard is on the seat before the target starts, so the target
// binds it at start.
class VirtualKeyboardSenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = std::make_unique<SwayDesktop>();
    auto opened = VirtualKeyboardSender::Open(desktop_->SocketPath());
    openError_ = JapaneseText(opened.error);
    sender_ = std::move(opened.sender);
  }
  static void TearDownTestSuite() {
    sender_.reset();
    desktop_.reset();
  }

  void SetUp() override {
    ASSERT_NE(sender_, nullptr) << openError_;
    desktop_->StartTarget();
  }

  static inline std::unique_ptr<SwayDesktop> desktop_;
  static inline std::unique_ptr<VirtualKeyboardSender> sender_;
  static inline std::string openError_;
};

struct TypingCase {
  const char* name;
  std::vector<std::vector<KeyStroke>> sends;  // one Send each, in order
  std::string received;                        // the bytes the terminal sends for them
};

std::ostream& operator<<(std::ostream& out, const TypingCase& c) { return out << c.name; }

const TypingCase kTypingCases[] = {
    {"Sos", {Text(U"sos")}, "sos"},
    {"CapitalByShiftThenPlain", {{KeyStroke::Char(U's', kShiftBit)}, Text(U"os")}, "Sos"},
    {"CapitalCharacterWithoutShift", {Text(U"QwErTy")}, "QwErTy"},
    {"Kana", {Text(U"こんにちは")}, "こんにちは"},
    {"HalfWidthAndFullWidthKatakanaStayApart", {Text(U"ｵﾌﾟｼｮﾝ･オプション・")}, "ｵﾌﾟｼｮﾝ･オプション・"},
    {"LatinKanaAndSignsInOneSend", {Text(U"Héllo あ.,?:;=/-\"{+}()")}, "Héllo あ.,?:;=/-\"{+}()"},
    {"ManySendsInARow", {Text(U"s"), Text(U"o"), Text(U"s"), Text(U"あ"), Text(U"s")}, "sosあs"},
    {"CtrlAppliesToItsKeyOnly", {{KeyStroke::Char(U'a', kCtrlBit), KeyStroke::Char(U'b')}}, "\x01" "b"},
    {"AltAppliesToItsKeyOnly", {{KeyStroke::Char(U'a', kAltBit), KeyStroke::Char(U'b')}}, "\x1b" "ab"},
    {"NamedKeys",
     {{KeyStroke::Char(U'x'), KeyStroke::Named(NamedKey::Backspace), KeyStroke::Named(NamedKey::Enter),
       KeyStroke::Named(NamedKey::Tab)}},
     "x\x7f\r\t"},
    {"LineBreakCrLfIsOneEnter", {Text(U"a\r\nb\nc")}, "a\rb\rc"},
};

class VirtualKeyboardTypingTest : public VirtualKeyboardSenderTest,
                                  public ::testing::WithParamInterface<TypingCase> {};

// Each case also waits past the key-repeat delay: a key left down would repeat.
TEST_P(VirtualKeyboardTypingTest, TheFocusedApplicationReceivesExactlyTheText) {
  for (const std::vector<KeyStroke>& strokes : GetParam().sends) {
    const SendResult result = sender_->Send(strokes);
    ASSERT_TRUE(result.ok) << result.reason;
  }
  EXPECT_EQ(desktop_->WaitForReceived(GetParam().received), GetParam().received);
}

INSTANTIATE_TEST_SUITE_P(Texts, VirtualKeyboardTypingTest, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VirtualKeyboardSenderTest, MoreDistinctCharactersThanOneKeymapHoldsArriveInOrder) {
  std::u32string text;
  for (char32_t c = U'\u4E00'; c < U'\u4E00' + 300; ++c) text += c;
  text += U"\u4E00a";  // one from the first part again, after the second
  std::string expected;
  for (char32_t c : text) AppendUtf8(expected, c);
  const SendResult result = sender_->Send(Text(text));
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(desktop_->WaitForReceived(expected), expected);
}

// A compositor drops a client that does not read its events as fast as they
// come; unpaced, sway dropped foot after about 4,000 of these characters. The
// same text goes into foot and into a Qt window.
class VirtualKeyboardLongTextTest : public VirtualKeyboardSenderTest,
                                    public ::testing::WithParamInterface<SwayDesktop::Target> {};

TEST_P(VirtualKeyboardLongTextTest, ArrivesWholeAndInOrderAndTheTargetStaysConnected) {
  if (GetParam() != SwayDesktop::Target::Terminal) desktop_->StartTarget(GetParam());
  std::u32string text;
  for (char32_t c : std::u32string_view(U"abcdefghijklmnopqrstuvwxyz01234")) text += std::u32string(1000, c);
  ASSERT_EQ(text.size(), 31000U);
  const std::string expected(text.begin(), text.end());
  const SendResult result = sender_->Send(Text(text));
  ASSERT_TRUE(result.ok) << result.reason;
  const std::string received = desktop_->WaitForReceived(expected, std::chrono::seconds(60));
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the text arrived changed or out of order";
  // The target is still there: it takes the next key.
  ASSERT_TRUE(sender_->Send(Text(U"!")).ok);
  EXPECT_EQ(desktop_->WaitForReceived(expected + "!").size(), expected.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, VirtualKeyboardLongTextTest,
                         ::testing::Values(SwayDesktop::Target::Terminal, SwayDesktop::Target::QtWindow),
                         [](const auto& info) {
                           return std::string(info.param == SwayDesktop::Target::Terminal ? "Foot" : "QtWindow");
                         });

// The send timelines against the virtual-keyboard typer, typing into foot;
// the user's hand is Shift on a second keyboard of the seat, which never
// reaches the virtual keyboard's keys.
class SwayTimelineDesktop final : public send_timelines::TimelineDesktop {
 public:
  SwayTimelineDesktop(SwayDesktop& desktop, VirtualKeyboardSender& sender)
      : desktop_(desktop), sender_(sender), user_(desktop.SocketPath()) {}
  bool Ready() const { return user_.Ready(); }

  KeyTyper& Typer() override { return sender_.Typer(); }
  // The keys go out in batches, so the user sees them late; they carry the
  // virtual keyboard's own modifiers, so the order does not matter.
  void Hold(bool down, const std::string&) override {
    if (down) {
      user_.ShiftDown();
    } else {
      user_.ShiftUp();
    }
  }
  bool KeepsUserModifiersOff() const override { return true; }
  void StartRow() override { before_ = desktop_.Received(); }
  // A key left down shows as repeats within the receive's quiet wait.
  std::string Received(const std::string& expected) override {
    return desktop_.WaitForReceived(before_ + expected).substr(before_.size());
  }

 private:
  SwayDesktop& desktop_;
  VirtualKeyboardSender& sender_;
  HeldShiftKeyboard user_;
  std::string before_;
};

class VirtualKeyboardSendTimeline : public VirtualKeyboardSenderTest,
                                    public ::testing::WithParamInterface<send_timelines::SendTimeline> {};

TEST_P(VirtualKeyboardSendTimeline, ReachesTheTyperAndTheFocusedWindow) {
  SwayTimelineDesktop timelines(*desktop_, *sender_);
  ASSERT_TRUE(timelines.Ready());
  SystemClock clock;
  SystemPause pause;
  send_timelines::RunSendTimeline(timelines, GetParam(), clock, pause, /*timed=*/false);
}

INSTANTIATE_TEST_SUITE_P(Timelines, VirtualKeyboardSendTimeline, ::testing::ValuesIn(send_timelines::RowsForRealClocks()),
                         send_timelines::RowName);

// A signal that lands while the sender waits on the compositor (the end
// requested, or any other) does not cut the wait short: it ends at its deadline.
TEST_F(VirtualKeyboardSenderTest, ASignalDuringAWaitOnTheCompositorLeavesItsDeadline) {
  struct sigaction ignore {};
  ignore.sa_handler = [](int) {};
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &ignore, &before), 0);
  desktop_->FreezeCompositor(true);
  std::atomic<bool> sent = false;
  const pthread_t sender = pthread_self();
  std::thread signaller([&] {
    while (!sent) {
      pthread_kill(sender, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const SendResult frozen = sender_->Send(Text(U"late"));
  const auto took = std::chrono::steady_clock::now() - start;
  sent = true;
  signaller.join();
  desktop_->FreezeCompositor(false);
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_FALSE(frozen.ok);
  EXPECT_GE(took, kCompositorDeadline) << "a signal ended the wait before its deadline";
  ASSERT_TRUE(sender_->Send(Text(U"ok")).ok);
  EXPECT_EQ(desktop_->WaitForReceived("lateok"), "lateok");
}

// A window that counts its paints.
class PaintCounter final : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// A compositor that stops answering during a send (here stopped with SIGSTOP)
// fails the send with its reason once the deadline has passed, instead of
// holding the program. The send runs off the windows' thread as in the
// program, so a window animated by a timer goes on painting meanwhile. Once
// the compositor goes on, so does typing.
TEST_F(VirtualKeyboardSenderTest, ACompositorStoppedDuringASendFailsItAtTheDeadlineTheWindowsPaintMeanwhileAndTheNextSendWorks) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "platform_wayland_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  PaintCounter window;
  window.resize(120, 40);
  window.show();
  QCoreApplication::processEvents();
  QTimer frames;
  QObject::connect(&frames, &QTimer::timeout, &window, [&] { window.update(); });
  frames.start(16);
  QtEventPump pump;
  BackgroundKeySender offThread(*sender_, pump);

  // Past the burst allowance, so the send waits on its pace when sway stops.
  std::string expected;
  for (int i = 0; i < 1500; ++i) expected += static_cast<char>('a' + i % 26);
  const std::u32string text(expected.begin(), expected.end());
  std::chrono::steady_clock::time_point stopped;
  QTimer::singleShot(0, [&] {
    desktop_->FreezeCompositor(true);
    stopped = std::chrono::steady_clock::now();
  });
  const int paintsBefore = window.paints;
  const SendResult frozen = offThread.Send(Text(text));
  const auto failedAfter = std::chrono::steady_clock::now() - stopped;
  const int paintsDuring = window.paints - paintsBefore;
  desktop_->FreezeCompositor(false);
  ASSERT_NE(stopped, std::chrono::steady_clock::time_point{}) << "sway was not stopped during the send";
  EXPECT_FALSE(frozen.ok);
  EXPECT_NE(JapaneseText(frozen.reason).find("応答しない"), std::string::npos) << frozen.reason;
  std::printf("the send failed %.0f ms after sway was stopped; the window was painted %d times meanwhile\n",
              std::chrono::duration<double, std::milli>(failedAfter).count(), paintsDuring);
  EXPECT_LT(failedAfter, 2 * kCompositorDeadline) << "the send did not end at its deadline";
  // A frame every 16 ms over the deadline's 2 s, with room for a loaded machine.
  EXPECT_GE(paintsDuring, 40);
  // The keys of the failed send were already on their way, and arrive late.
  const SendResult next = offThread.Send(Text(U"ok"));
  ASSERT_TRUE(next.ok) << next.reason;
  EXPECT_EQ(desktop_->WaitForReceived(expected + "ok"), expected + "ok");
}

TEST_F(VirtualKeyboardSenderTest, ShiftHeldOnTheUsersKeyboardDoesNotLeakIntoTheText) {
  HeldShiftKeyboard user(desktop_->SocketPath());
  ASSERT_TRUE(user.Ready());
  user.ShiftDown();
  user.TypeX();  // the user's Shift is really down: "X"
  const SendResult result = sender_->Send(Text(U"sos"));
  ASSERT_TRUE(result.ok) << result.reason;
  user.TypeX();  // and still is, on the user's keyboard
  user.ShiftUp();
  user.TypeX();
  EXPECT_EQ(desktop_->WaitForReceived("XsosXx"), "XsosXx");
}

// The mask key types nothing, with the user's Shift down, before the first
// send (on a keymap of modifiers alone) as after one, and the sends still go.
TEST_F(VirtualKeyboardSenderTest, TheMaskKeyTypesNothing) {
  VirtualKeyboardSender::OpenResult fresh = VirtualKeyboardSender::Open(desktop_->SocketPath());
  ASSERT_NE(fresh.sender, nullptr) << fresh.error;
  HeldShiftKeyboard user(desktop_->SocketPath());
  ASSERT_TRUE(user.Ready());
  for (const char32_t* text : {U"s", U"o"}) {
    user.ShiftDown();
    fresh.sender->MaskModifierPress();
    user.ShiftUp();
    const SendResult result = fresh.sender->Send(Text(text));
    ASSERT_TRUE(result.ok) << result.reason;
  }
  EXPECT_EQ(desktop_->WaitForReceived("so"), "so");
}

// The receive's quiet wait is what shows a key a sender left down: the target
// repeats it within the wait.
TEST_F(VirtualKeyboardSenderTest, AKeyLeftDownShowsAsRepeatsWithinTheReceivesWait) {
  HeldShiftKeyboard user(desktop_->SocketPath());
  ASSERT_TRUE(user.Ready());
  user.HoldX(true);
  const std::string received = desktop_->WaitForReceived("x");
  user.HoldX(false);
  EXPECT_GT(received.size(), 1U) << received;
  EXPECT_EQ(received, std::string(received.size(), 'x'));
}

TEST_F(VirtualKeyboardSenderTest, AStrokeThatCannotBeTypedFailsTheSendBeforeAnyKey) {
  const SendResult result = sender_->Send({KeyStroke::Char(U'a'), KeyStroke::Char(U'\x01')});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(JapaneseText(result.reason), "このキーは入力できません: \x01");
  const SendResult next = sender_->Send(Text(U"b"));
  ASSERT_TRUE(next.ok) << next.reason;
  EXPECT_EQ(desktop_->WaitForReceived("b"), "b");
}

// The codes a browser (or any client that reads a key's code as well as its
// keysym) would take as an editing or control key, in XKB numbering: Escape,
// Backspace, Tab, Enter, the modifiers, Caps Lock, F1 to F12, the keypad, the
// cursor and editing block, and the media and browser keys from 121 up; and
// the codes of no key, on which a browser drops the character.
bool IsEditingOrControlCode(std::uint32_t code) {
  const bool text = (code >= 10 && code <= 21) || (code >= 24 && code <= 35) || (code >= 38 && code <= 49) ||
                    (code >= 51 && code <= 61) || code == 94 || code == 97;
  return !text;
}

TEST(VirtualKeyboardKeycodes, TextStaysOffEditingAndControlCodesAndNamedKeysHaveTheirOwn) {
  std::u32string many;
  for (char32_t c = U'\u4E00'; c < U'\u4E00' + 300; ++c) many += c;
  std::vector<KeyStroke> strokes = Text(U"a\\あ\r\n\tx" + many);
  for (NamedKey key : {NamedKey::Escape, NamedKey::Backspace, NamedKey::Tab, NamedKey::Enter, NamedKey::Left,
                       NamedKey::F5, NamedKey::Delete}) {
    strokes.push_back(KeyStroke::Named(key));
  }
  const SendPlan plan = PlanSend(strokes);
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  const std::vector<KeymapPart> parts = SplitIntoKeymaps(plan.keys);
  ASSERT_GT(parts.size(), 1U);  // 300 characters take more than one keymap
  std::map<std::uint32_t, std::uint32_t> named;  // keysym, code
  std::size_t typed = 0;
  for (const KeymapPart& part : parts) {
    ASSERT_EQ(part.keycodes.size(), part.end - part.begin);
    ASSERT_EQ(part.shifted.size(), part.end - part.begin);
    typed += part.keycodes.size();
    std::set<std::uint32_t> codes;
    for (const VirtualKey& key : part.keys) EXPECT_TRUE(codes.insert(key.keycode).second) << key.keycode;
    // Each planned key types its own keysym, on the level it is typed on.
    for (std::size_t i = part.begin; i < part.end; ++i) {
      const auto key = std::find_if(part.keys.begin(), part.keys.end(),
                                    [&](const VirtualKey& k) { return k.keycode == part.keycodes[i - part.begin]; });
      ASSERT_NE(key, part.keys.end());
      const bool shifted = part.shifted[i - part.begin];
      const std::uint32_t typedKeysym =
          !shifted ? key->keysym : key->shiftedKeysym != 0 ? key->shiftedKeysym : xkb_keysym_to_upper(key->keysym);
      EXPECT_EQ(typedKeysym, PlannedKeysym(plan.keys[i])) << i;
    }
    for (const VirtualKey& key : part.keys) {
      const bool isNamed = key.keysym >= 0xff00 && key.keysym <= 0xffff;
      if (isNamed) {
        named[key.keysym] = key.keycode;
      } else {
        EXPECT_FALSE(IsEditingOrControlCode(key.keycode)) << std::hex << key.keysym << " on " << std::dec << key.keycode;
      }
    }
  }
  EXPECT_EQ(typed, plan.keys.size());
  // Named keys, and the control characters of the text, on the keys they are.
  const std::map<std::uint32_t, std::uint32_t> own = {{0xff1b, 9},   {0xff08, 22},  {0xff09, 23}, {0xff0d, 36},
                                                      {0xff51, 113}, {0xffc2, 71}, {0xffff, 119}};
  EXPECT_EQ(named, own);
}

// Once every code has a key, characters without case share keys, the second on
// the Shift level, unless the send types them with a modifier: Shift on a
// shared key would pick its other character. A short send uses no Shift.
TEST(VirtualKeyboardKeycodes, CaselessCharactersShareKeysOnceTheCodesRunOutAndOnesTypedWithAModifierDoNot) {
  std::u32string kana;
  for (char32_t c = U'\u3041'; c < U'\u3041' + 92; ++c) kana += c;  // ぁ あ ぃ い ... as many as the benchmark's
  std::vector<KeyStroke> strokes = Text(U"aA\u30FC" + kana);
  strokes.push_back(KeyStroke::Char(U'\u30FC', kCtrlBit));  // ー, once with Ctrl
  const SendPlan plan = PlanSend(strokes);
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  const std::vector<KeymapPart> parts = SplitIntoKeymaps(plan.keys);
  ASSERT_EQ(parts.size(), 1U);  // 92 kana and more in one keymap
  const KeymapPart& part = parts.front();
  // a, A and ー have a key each, the first kana too; the rest go on Shift levels.
  const std::size_t ownKeys = part.keys.size() - 3;
  ASSERT_LT(ownKeys, kana.size());
  for (std::size_t i = 0; i < plan.keys.size(); ++i) {
    const bool kanaOnShift = i >= 3 + ownKeys && i < 3 + kana.size();
    EXPECT_EQ(part.shifted[i], kanaOnShift) << i;
  }
  for (const VirtualKey& key : part.keys) {
    if (key.keysym == 'a' || key.keysym == 'A' || key.keysym == xkb_utf32_to_keysym(U'\u30FC')) {
      EXPECT_EQ(key.shiftedKeysym, 0U) << key.keysym;
    }
  }

  const std::vector<KeymapPart> few = SplitIntoKeymaps(PlanSend(Text(U"\u3042\u3044\u3046!")).keys);
  ASSERT_EQ(few.size(), 1U);
  EXPECT_EQ(few.front().shifted, std::vector<bool>(4, false));
}

TEST(VirtualKeyboardSenderOpenTest, ADisplayThatIsNotThereSaysWhich) {
  auto opened = VirtualKeyboardSender::Open("/nonexistent/wayland-9");
  EXPECT_EQ(opened.sender, nullptr);
  EXPECT_EQ(JapaneseText(opened.error), "Wayland のディスプレイ (/nonexistent/wayland-9) に接続できません。");
}

}  // namespace
}  // namespace brellix
