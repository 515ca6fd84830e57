#include "platform/key_stroke.h"

#include <array>

#include "platform/utf8.h"

namespace brellix {
namespace {

struct KeySpelling {
  std::string_view name;
  NamedKey key;
};

// The notation's spellings of the named keys, in capitals; some keys have
// several, the first of a key being the one it is written with.
constexpr std::array<KeySpelling, 44> kKeySpellings{{
    {"BACKSPACE", NamedKey::Backspace}, {"BS", NamedKey::Backspace},
    {"BKSP", NamedKey::Backspace},      {"BREAK", NamedKey::Break},
    {"CAPSLOCK", NamedKey::CapsLock},   {"DELETE", NamedKey::Delete},
    {"DEL", NamedKey::Delete},          {"DOWN", NamedKey::Down},
    {"END", NamedKey::End},             {"ENTER", NamedKey::Enter},
    {"ESC", NamedKey::Escape},          {"HELP", NamedKey::Help},
    {"HOME", NamedKey::Home},           {"INSERT", NamedKey::Insert},
    {"INS", NamedKey::Insert},          {"LEFT", NamedKey::Left},
    {"NUMLOCK", NamedKey::NumLock},     {"PGDN", NamedKey::PageDown},
    {"PGUP", NamedKey::PageUp},         {"PRTSC", NamedKey::PrintScreen},
    {"RIGHT", NamedKey::Right},         {"SCROLLLOCK", NamedKey::ScrollLock},
    {"TAB", NamedKey::Tab},             {"UP", NamedKey::Up},
    {"F1", NamedKey::F1},               {"F2", NamedKey::F2},
    {"F3", NamedKey::F3},               {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},               {"F6", NamedKey::F6},
    {"F7", NamedKey::F7},               {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},               {"F10", NamedKey::F10},
    {"F11", NamedKey::F11},             {"F12", NamedKey::F12},
    {"F13", NamedKey::F13},             {"F14", NamedKey::F14},
    {"F15", NamedKey::F15},             {"F16", NamedKey::F16},
    {"ADD", NamedKey::Add},             {"SUBTRACT", NamedKey::Subtract},
    {"MULTIPLY", NamedKey::Multiply},   {"DIVIDE", NamedKey::Divide},
}};

}  // namespace

std::string_view NamedKeyName(NamedKey key) {
  for (const KeySpelling& spelling : kKeySpellings) {
    if (spelling.key == key) return spelling.name;
  }
  return {};
}

std::optional<NamedKey> NamedKeyFromName(std::string_view capitals) {
  for (const KeySpelling& spelling : kKeySpellings) {
    if (spelling.name == capitals) return spelling.key;
  }
  return std::nullopt;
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
