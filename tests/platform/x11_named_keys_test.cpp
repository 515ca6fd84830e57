// The sender's named keys and modifier prefixes against a real X server: what
// xterm receives for them, and, for keys a terminal sends nothing for, the
// keysyms and modifiers a window of the harness receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/key_sequence.h"
#include "harness.h"
#include "platform/x11/x11_session.h"
#include "x11_session_fixture.h"

namespace brellix {
namespace {

using NamedKeysTest = X11SessionTest;

struct TerminalRow {
  const char* sequence;
  const char* bytes;  // what xterm sends to its program, Alt as ESC before the key
};

const TerminalRow kTerminalRows[] = {
    // Shift and Ctrl alone and together; keys of their own; the keypad's signs.
    {"+a", "A"},
    {"+z", "Z"},
    {"+1", "!"},
    {"^a", "\x01"},
    {"^+c", "\x03"},
    {"{ENTER}", "\r"},
    {"{TAB}", "\t"},
    {"{ESC}", "\x1b"},
    {"{F1}", "\x1bOP"},
    {"{ADD}", "+"},
    {"{SUBTRACT}", "-"},
    {"{MULTIPLY}", "*"},
    {"{DIVIDE}", "/"},
    // Alt alone and with the other prefixes, in the order the system writes them.
    {"%a", "\x1b" "a"},
    {"%+a", "\x1b" "A"},
    {"%^a", "\x1b\x01"},
    {"%^+a", "\x1b\x01"},
    {"%1", "\x1b" "1"},
    {"%+1", "\x1b!"},
    {"%(ab)", "\x1b" "a\x1b" "b"},
    {"^(a+b)", "\x01\x02"},
    {"%{BACKSPACE}", "\x1b\x7f"},
    // Named keys with prefixes: xterm writes the modifiers into the sequence.
    {"+{HOME}", "\x1b[1;2H"},
    {"^{HOME}", "\x1b[1;5H"},
    {"^+{END}", "\x1b[1;6F"},
    {"%{LEFT}", "\x1b[1;3D"},
    {"^+{UP}", "\x1b[1;6A"},
    {"%{PGDN}", "\x1b[6;3~"},
    {"+{F1}", "\x1b[1;2P"},
    {"%{F4}", "\x1b[1;3S"},
    {"^{F5}", "\x1b[15;5~"},
    {"+{DELETE}", "\x1b[3;2~"},
    {"^{DELETE}", "\x1b[3;5~"},
    {"%^{DEL}", "\x1b[3;7~"},
    {"+{TAB}", "\x1b[Z"},
    // Every group of named keys, each key of a pair beside its partner.
    {"{PGUP}", "\x1b[5~"},
    {"{PGDN}", "\x1b[6~"},
    {"{HOME}", "\x1b[H"},
    {"{END}", "\x1b[F"},
    {"{INSERT}", "\x1b[2~"},
    {"{INS}", "\x1b[2~"},
    {"{DELETE}", "\x1b[3~"},
    {"{DEL}", "\x1b[3~"},
    {"{BACKSPACE}", "\x7f"},
    {"{BS}", "\x7f"},
    {"{BKSP}", "\x7f"},
    {"{UP}", "\x1b[A"},
    {"{DOWN}", "\x1b[B"},
    {"{RIGHT}", "\x1b[C"},
    {"{LEFT}", "\x1b[D"},
    {"{LEFT 3}", "\x1b[D\x1b[D\x1b[D"},
    {"{F2}", "\x1bOQ"},
    {"{F3}", "\x1bOR"},
    {"{F4}", "\x1bOS"},
    {"{F5}", "\x1b[15~"},
    {"{F6}", "\x1b[17~"},
    {"{F7}", "\x1b[18~"},
    {"{F8}", "\x1b[19~"},
    {"{F9}", "\x1b[20~"},
    {"{F10}", "\x1b[21~"},
    {"{F11}", "\x1b[23~"},
    {"{F12}", "\x1b[24~"},
    {"{F13}", "\x1b[25~"},
    {"{F14}", "\x1b[26~"},
    {"{F15}", "\x1b[28~"},
    {"{F16}", "\x1b[29~"},
    {"~", "\r"},
};

TEST_F(NamedKeysTest, TheTerminalReceivesTheBytesOfEachKeyUnderBothLayouts) {
  for (const char* layout : {"us", "jp"}) {
    desktop_.SetLayout(layout);
    for (const TerminalRow& row : kTerminalRows) {
      SCOPED_TRACE(std::string(layout) + " " + row.sequence);
      desktop_.ClearReceived();
      const SendResult result = Type(row.sequence);
      ASSERT_TRUE(result.ok) << result.reason;
      EXPECT_TRUE(desktop_.WaitForReceived(row.bytes)) << desktop_.Received();
    }
  }
}

struct KeysymRow {
  const char* sequence;
  std::vector<std::string> keys;    // as the window gets them: modifiers held, then the keysym
  std::vector<std::string> jpKeys = {};  // where the Japanese layout differs
};

const KeysymRow kKeysymRows[] = {
    {"{BREAK}", {"Break"}},
    {"^{BREAK}", {"Ctrl+Break"}},
    {"{PRTSC}", {"Print"}},
    {"{HELP}", {"Help"}},
    {"{SCROLLLOCK}{SCROLLLOCK}", {"Scroll_Lock", "Scroll_Lock"}},
    {"{NUMLOCK}{NUMLOCK}", {"Num_Lock", "Num_Lock"}},
    // On the Japanese layout Caps Lock is Shift with the Eisu key.
    {"{CAPSLOCK}{CAPSLOCK}", {"Caps_Lock", "Caps_Lock"}, {"Shift+Caps_Lock", "Shift+Caps_Lock"}},
    {"%a", {"Alt+a"}},
    {"%^+a", {"Alt+Ctrl+Shift+A"}},
    {"%{BREAK}", {"Alt+Break"}},
    {"%{TAB}", {"Alt+Tab"}},
    {"{PGUP}{PGDN}", {"Prior", "Next"}},
    {"+{PGUP}", {"Shift+Prior"}},
    {"+{INSERT}", {"Shift+Insert"}},
    {"{HOME}{END}", {"Home", "End"}},
    {"{INSERT}{DELETE}{BACKSPACE}", {"Insert", "Delete", "BackSpace"}},
    {"{ADD}{SUBTRACT}{MULTIPLY}{DIVIDE}", {"KP_Add", "KP_Subtract", "KP_Multiply", "KP_Divide"}},
};

TEST_F(NamedKeysTest, AWindowGetsTheKeysymsAndModifiersOfEachKey) {
  for (const char* layout : {"us", "jp"}) {
    desktop_.SetLayout(layout);
    desktop_.FocusRecorder();
    const bool jp = std::string(layout) == "jp";
    for (const KeysymRow& row : kKeysymRows) {
      SCOPED_TRACE(std::string(layout) + " " + row.sequence);
      const SendResult result = Type(row.sequence);
      ASSERT_TRUE(result.ok) << result.reason;
      const std::vector<std::string>& expected = jp && !row.jpKeys.empty() ? row.jpKeys : row.keys;
      EXPECT_EQ(desktop_.RecordedKeys(expected.size()), expected);
    }
    // Caps Lock locks and unlocks, whichever key carries it.
    ASSERT_TRUE(Type("{CAPSLOCK}").ok);
    EXPECT_TRUE(desktop_.CapsLockOn()) << layout;
    ASSERT_TRUE(Type("{CAPSLOCK}").ok);
    EXPECT_FALSE(desktop_.CapsLockOn()) << layout;
    desktop_.RecordedKeys(2);
  }
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

}  // namespace
}  // namespace brellix
