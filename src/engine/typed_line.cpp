#include "engine/typed_line.h"

#include <cstdio>

#include "platform/utf8.h"

namespace brellix {

namespace {

// Characters that show nothing of their own: the C0 and C1 controls and DEL.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::string Braced(const std::string& name) { return "{" + name + "}"; }

}  // namespace

std::string ShownStroke(const KeyStroke& stroke) {
  std::string name;
  if (stroke.kind == KeyStroke::Kind::Named) {
    name = NamedKeyName(stroke.key);
  } else if (stroke.character == U'\r' || stroke.character == U'\n') {
    name = "ENTER";
  } else if (stroke.character == U'\t') {
    name = "TAB";
  } else if (stroke.character == U'\b') {
    name = "BACKSPACE";
  } else if (IsControl(stroke.character)) {
    char code[12];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(stroke.character));
    name = code;
  } else if (stroke.modifiers == kNoModifier) {
    std::string shown;
    AppendUtf8(shown, stroke.character);
    return shown;
  } else {
    AppendUtf8(name, stroke.character);
  }
  std::string held;
  if (stroke.modifiers & kCtrlBit) held += "Ctrl+";
  if (stroke.modifiers & kAltBit) held += "Alt+";
  if (stroke.modifiers & kShiftBit) held += "Shift+";
  return Braced(held + name);
}

void TypedLine::Add(const std::vector<KeyStroke>& strokes) {
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const KeyStroke& stroke = strokes[i];
    // CR LF is one line break, as the senders type it.
    bool crThenLf = stroke.kind == KeyStroke::Kind::Character && stroke.character == U'\r' &&
                    stroke.modifiers == kNoModifier && i + 1 < strokes.size() && strokes[i + 1] == KeyStroke::Char(U'\n');
    pieces_.push_back(ShownStroke(stroke));
    if (crThenLf) ++i;
    if (pieces_.size() > kTypedLineLength) pieces_.pop_front();
  }
}

std::string TypedLine::Text() const {
  std::string text;
  for (const auto& piece : pieces_) text += piece;
  return text;
}

}  // namespace brellix
