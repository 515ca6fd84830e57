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

// The keysyms of the named keys, in the order of NamedKey. The values are the X
// keyboard protocol's, which X11 and xkbcommon share.
constexpr std::array<std::uint32_t, 40> kNamedKeyKeysyms = {
    0xff08, 0xff6b, 0xffe5, 0xffff, 0xff54, 0xff57, 0xff0d, 0xff1b, 0xff6a, 0xff50,  // BackSpace … Home
    0xff63, 0xff51, 0xff7f, 0xff56, 0xff55, 0xff61, 0xff53, 0xff14, 0xff09, 0xff52,  // Insert … Up
    0xffbe, 0xffbf, 0xffc0, 0xffc1, 0xffc2, 0xffc3, 0xffc4, 0xffc5, 0xffc6, 0xffc7,  // F1 … F10
    0xffc8, 0xffc9, 0xffca, 0xffcb, 0xffcc, 0xffcd,                                  // F11 … F16
    0xffab, 0xffad, 0xffaa, 0xffaf,                                                  // the keypad's signs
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

std::uint32_t NamedKeyKeysym(NamedKey key) { return kNamedKeyKeysyms.at(static_cast<std::size_t>(key)); }

std::optional<std::uint32_t> ControlCharacterKeysym(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return NamedKeyKeysym(NamedKey::Enter);
    case U'\t': return NamedKeyKeysym(NamedKey::Tab);
    case U'\b': return NamedKeyKeysym(NamedKey::Backspace);
    default: break;
  }
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return 0;
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return std::nullopt;
}

bool ContinuesLineBreak(const std::vector<KeyStroke>& strokes, std::size_t index) {
  const auto isCharacter = [&](std::size_t i, char32_t c) {
    return strokes[i].kind == KeyStroke::Kind::Character && strokes[i].character == c;
  };
  return index > 0 && isCharacter(index, U'\n') && isCharacter(index - 1, U'\r');
}

}  // namespace brellix
