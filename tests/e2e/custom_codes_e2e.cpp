// The real program on a private X desktop: the custom code dialog opened from
// the menu by the keyboard, a code built with its buttons and a Japanese text
// typed into it, kept with OK in custom.dat, and then keyed on Shift into the
// focused xterm.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_stroke.h"
#include "platform/utf8.h"
#include "platform/x11/x11_session.h"
#include "program_fixture.h"

namespace {

using brellix::e2e::FileBytes;
using brellix::e2e::kTon;
using brellix::e2e::ProgramTest;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;

const std::string kDialogCaption = "ｶｽﾀﾑ符号の設定";

// Every character of the text as a key stroke of its own, kana included.
std::vector<brellix::KeyStroke> Strokes(const std::string& text) {
  std::vector<brellix::KeyStroke> strokes;
  for (std::size_t at = 0; at < text.size();) {
    const brellix::Utf8Char c = brellix::ReadUtf8Char(text, at);
    strokes.push_back(brellix::KeyStroke::Char(c.character));
    at += c.length;
  }
  return strokes;
}

using CustomCodeDialogTest = ProgramTest;

TEST_F(CustomCodeDialogTest, ACodeBuiltInTheDialogTypesItsTextWhenKeyed) {
  std::string dialog;
  ASSERT_TRUE(ChooseFromMainMenu("a", [&] {
    dialog = ProgramWindow(kDialogCaption);
    return !dialog.empty() && Viewable(dialog);
  })) << "the custom code dialog did not open";
  X("xdotool windowfocus --sync " + dialog);

  // The list has the focus at opening; Tab leads on to "･", "-", "CL" and the text box.
  const std::string code = std::string(kTon) + std::string(kTon) + "--" + std::string(kTon);
  X("xdotool key Tab Tab space space Tab space space shift+Tab space Tab Tab Tab");
  brellix::X11Session::OpenResult x = brellix::X11Session::Open(desktop_.DisplayName());
  ASSERT_TRUE(x.session) << x.error;
  const brellix::SendResult typed = x.session->Sender().Send(Strokes("こんにちは{ENTER}"));
  ASSERT_TRUE(typed.ok) << typed.reason;
  // Enter in the text box means Add; Alt+O is OK.
  X("xdotool key Return alt+o");
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindow(kDialogCaption).empty(); })) << "the dialog did not close";

  // The blank entry of a start without the file, then the new one, in code page 932.
  const std::vector<std::uint8_t> expected{0x02, 0x00, 0x00, 0x00, 0x05, 0xA5, 0xA5, 0x2D, 0x2D, 0xA5,
                                           0x11, 0x82, 0xB1, 0x82, 0xF1, 0x82, 0xC9, 0x82, 0xBF, 0x82,
                                           0xCD, 0x7B, 0x45, 0x4E, 0x54, 0x45, 0x52, 0x7D};
  EXPECT_EQ(FileBytes(folder_ / "custom.dat"), expected);

  StartKeying();
  Key(Source::ShiftLeft, code);
  EXPECT_TRUE(desktop_.WaitForReceived("こんにちは\r")) << desktop_.Received();
}

}  // namespace
