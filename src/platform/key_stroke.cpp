#include "platform/key_stroke.h"

#include <array>

#include "platform/utf8.h"

namespace brellix {
namespace {

constexpr std::array<std::string_view, 40> kNamedKeyNames = {
    "BACKSPACE", "BREAK", "CAPSLOCK", "DELETE", "DOWN", "END", "ENTER", "ESC", "HELP", "HOME",
    "INSERT", "LEFT", "NUMLOCK", "PGDN", "PGUP", "PRTSC", "RIGHT", "SCROLLLOCK", "TAB", "UP",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14",
    "F15", "F16", "ADD", "SUBTRACT", "MULTIPLY", "DIVIDE",
};

}  // namespace

std::string_view NamedKeyName(NamedKey key) {
  return kNamedKeyNames.at(static_cast<std::size_t>(key));
}

std::string DescribeStroke(const KeyStroke& stroke) {
  std::string out;
  if (stroke.modifiers & kAltBit) out += '%';
  if (stroke.modifiers & kCtrlBit) out += '^';
  if (stroke.modifiers & kShiftBit) out += '+';
  if (stroke.kind == KeyStroke::Kind::Named) {
    out += '{';
    out += NamedKeyName(stroke.key);
    out += '}';
  } else {
    AppendUtf8(out, stroke.character);
  }
  return out;
}

}  // namespace brellix
