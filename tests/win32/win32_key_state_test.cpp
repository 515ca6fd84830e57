// The Windows key sources read by polling, against presses an X client makes
// through XTest while Wine's notepad has the X focus (wine shows the key state
// only to its own windows' session): Shift, Ctrl, the primary button as the
// user has it (swapped too), each side of Ctrl and Shift, and another key
// within a press.
#include "platform/win32/win32_key_state.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "wine_notepad.h"

namespace brellix {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);
constexpr auto kScriptLimit = std::chrono::seconds(20);

struct Presses {
  int shift = 0, button = 0;
  int shiftWithOther = 0;     // Shift presses during which another key went down
  int otherOutsideShift = 0;  // other keys and buttons while Shift was up
};

// Left Ctrl, right Ctrl, left Shift, right Shift.
struct SideState {
  bool leftCtrl = false, rightCtrl = false, leftShift = false, rightShift = false;
  friend bool operator==(const SideState&, const SideState&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SideState& s) {
    return out << (s.leftCtrl ? "L" : "-") << (s.rightCtrl ? "R" : "-") << "ctrl " << (s.leftShift ? "L" : "-")
               << (s.rightShift ? "R" : "-") << "shift";
  }
};

// Reads the sources every few milliseconds. The scripts mark their parts with
// a Ctrl press of 100 ms: what comes before the focusing click has taken effect is not counted.
class Watcher {
 public:
  explicit Watcher(Win32KeyState& keys) : keys_(keys), last_(keys.Sample()) {}
  // Waits for the next Ctrl tap to end; false when none comes.
  bool AwaitCtrlTap() {
    bool pressed = false;
    return Poll([&](const KeySample& now) {
      pressed = pressed || now.ctrl;
      return pressed && !now.ctrl;
    });
  }
  // Counts the presses until the next Ctrl press; nothing when none comes.
  std::optional<Presses> CountUntilCtrl() {
    Presses seen;
    bool otherInShift = false;
    const bool ended = Poll([&](const KeySample& now) {
      if (now.leftButton && !last_.leftButton) ++seen.button;
      if (now.shift && !last_.shift) otherInShift = false;
      if (now.otherKey) {
        if (now.shift || last_.shift) {
          otherInShift = true;
        } else {
          ++seen.otherOutsideShift;
        }
      }
      if (!now.shift && last_.shift) {
        ++seen.shift;
        if (otherInShift) ++seen.shiftWithOther;
      }
      return now.ctrl && !last_.ctrl;
    });
    if (!ended) return std::nullopt;
    return seen;
  }
  // The states of the four side keys, each as it first read, until the
  // primary button goes down; nothing when it does not. Counts the samples in
  // which Ctrl or Shift did not read as its two sides together.
  std::optional<std::vector<SideState>> SideStatesUntilButton(int& notEitherSide) {
    std::vector<SideState> states{Sides(last_)};
    const bool ended = Poll([&](const KeySample& now) {
      if (now.ctrl != (now.leftCtrl || now.rightCtrl) || now.shift != (now.leftShift || now.rightShift)) {
        ++notEitherSide;
      }
      if (Sides(now) != states.back()) states.push_back(Sides(now));
      return now.leftButton;
    });
    if (!ended) return std::nullopt;
    return states;
  }

 private:
  static SideState Sides(const KeySample& sample) {
    return {sample.leftCtrl, sample.rightCtrl, sample.leftShift, sample.rightShift};
  }

  template <typename Step>
  bool Poll(Step step) {
    const auto deadline = std::chrono::steady_clock::now() + kScriptLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kPollStep);
      const KeySample now = keys_.Sample();
      const bool done = step(now);
      last_ = now;
      if (done) return true;
    }
    return false;
  }

  Win32KeyState& keys_;
  KeySample last_;
};

class Win32KeyStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"notepad.exe";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &notepad_));
    WaitForInputIdle(notepad_.hProcess, 10000);
  }
  void TearDown() override {
    SwapMouseButton(FALSE);
    if (notepad_.hProcess == nullptr) return;
    TerminateProcess(notepad_.hProcess, 0);
    WaitForSingleObject(notepad_.hProcess, 5000);
    CloseHandle(notepad_.hProcess);
    CloseHandle(notepad_.hThread);
  }
  // Gives notepad the X focus: without a window manager wine's desktop window
  // may stay in front, so a click inside it too. The click is a button press.
  std::wstring FocusNotepad() const {
    return L"search --sync --name Notepad windowfocus --sync %1 "
           L"mousemove --window %1 60 60 click 1 sleep 0.3 ";
  }

  PROCESS_INFORMATION notepad_{};
};

TEST_F(Win32KeyStateTest, ShiftThePrimaryButtonAndAnotherKeyWithinAShiftPressAreSeen) {
  Win32KeyState keys;
  Watcher watcher(keys);
  ASSERT_TRUE(testing::RunXdotool(FocusNotepad() + L"keydown ctrl sleep 0.1 keyup ctrl sleep 0.2 "
                                          L"keydown shift sleep 0.2 keyup shift sleep 0.2 "
                                          L"mousedown 1 sleep 0.2 mouseup 1 sleep 0.2 "
                                          L"keydown shift sleep 0.1 key a sleep 0.1 keyup shift sleep 0.2 "
                                          L"key b sleep 0.2 keydown ctrl sleep 0.2 keyup ctrl"));
  ASSERT_TRUE(watcher.AwaitCtrlTap());
  const std::optional<Presses> seen = watcher.CountUntilCtrl();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->shift, 2);
  EXPECT_EQ(seen->shiftWithOther, 1);  // "a"
  EXPECT_EQ(seen->button, 1);
  EXPECT_EQ(seen->otherOutsideShift, 1);  // "b"
}

TEST_F(Win32KeyStateTest, WithTheButtonsSwappedThePrimaryButtonIsTheRightOne) {
  Win32KeyState keys;
  Watcher watcher(keys);
  ASSERT_TRUE(testing::RunXdotool(FocusNotepad() + L"keydown ctrl sleep 0.1 keyup ctrl sleep 0.2 "
                                          L"mousedown 3 sleep 0.2 mouseup 3 sleep 0.2 keydown ctrl sleep 0.1 keyup ctrl sleep 0.5 "
                                          L"mousedown 3 sleep 0.2 mouseup 3 sleep 0.2 "
                                          L"mousedown 1 sleep 0.2 mouseup 1 sleep 0.2 keydown ctrl sleep 0.1 keyup ctrl"));
  ASSERT_TRUE(watcher.AwaitCtrlTap());
  const std::optional<Presses> unswapped = watcher.CountUntilCtrl();
  ASSERT_TRUE(unswapped);
  SwapMouseButton(TRUE);
  ASSERT_NE(GetSystemMetrics(SM_SWAPBUTTON), 0);
  const std::optional<Presses> swapped = watcher.CountUntilCtrl();
  ASSERT_TRUE(swapped);
  // The right button is another button until the user makes it the primary one.
  EXPECT_EQ(unswapped->button, 0);
  EXPECT_EQ(unswapped->otherOutsideShift, 1);
  EXPECT_EQ(swapped->button, 1);
  EXPECT_EQ(swapped->otherOutsideShift, 1);  // the left button, now the other one
}

// Each side of Ctrl and Shift reads as itself and as Ctrl or Shift, alone and
// held together with the other side; the primary button ends the script. The
// keys go by their X key codes: xdotool presses Control_L or Shift_L as well
// when asked for Control_R or Shift_R by name.
TEST_F(Win32KeyStateTest, EachSideOfCtrlAndShiftReadsAsItselfAndAsEitherSide) {
  Win32KeyState keys;
  Watcher watcher(keys);
  const auto hold = [](const wchar_t* down, const wchar_t* up) {
    return std::wstring(L"keydown ") + down + L" sleep 0.15 " + (up != nullptr ? L"keyup " + std::wstring(up) + L" sleep 0.15 " : L"");
  };
  constexpr const wchar_t* kLeftCtrl = L"37";
  constexpr const wchar_t* kRightCtrl = L"105";
  constexpr const wchar_t* kLeftShift = L"50";
  constexpr const wchar_t* kRightShift = L"62";
  ASSERT_TRUE(testing::RunXdotool(
      FocusNotepad() + L"keydown ctrl sleep 0.1 keyup ctrl sleep 0.2 " + hold(kLeftCtrl, kLeftCtrl) +
      hold(kRightCtrl, kRightCtrl) + hold(kLeftShift, kLeftShift) + hold(kRightShift, kRightShift) +
      hold(kLeftCtrl, nullptr) + hold(kRightCtrl, kLeftCtrl) + L"keyup " + kRightCtrl + L" sleep 0.15 " +
      hold(kRightShift, nullptr) + hold(kLeftShift, kRightShift) + L"keyup " + kLeftShift + L" sleep 0.15 " +
      hold(kRightCtrl, nullptr) + hold(kLeftShift, kLeftShift) + L"keyup " + kRightCtrl + L" sleep 0.15 " +
      L"mousedown 1 sleep 0.1 mouseup 1"));
  ASSERT_TRUE(watcher.AwaitCtrlTap());
  int notEitherSide = 0;
  const std::optional<std::vector<SideState>> seen = watcher.SideStatesUntilButton(notEitherSide);
  ASSERT_TRUE(seen);
  const SideState up{}, leftCtrl{true, false, false, false}, rightCtrl{false, true, false, false},
      leftShift{false, false, true, false}, rightShift{false, false, false, true}, bothCtrl{true, true, false, false},
      bothShift{false, false, true, true}, rightCtrlLeftShift{false, true, true, false};
  const std::vector<SideState> expected{up,         leftCtrl,  up,        rightCtrl,          up,        leftShift,
                                        up,         rightShift, up,       leftCtrl,           bothCtrl,  rightCtrl,
                                        up,         rightShift, bothShift, leftShift,         up,        rightCtrl,
                                        rightCtrlLeftShift, rightCtrl, up};
  EXPECT_EQ(*seen, expected);
  EXPECT_EQ(notEitherSide, 0);
}

}  // namespace
}  // namespace brellix
