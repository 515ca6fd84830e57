#include "platform/wayland/stroke_keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace brellix {
namespace {

// Control characters a text can carry become their keys; other control
// characters, surrogates and non-characters are on no key.
xkb_keysym_t KeysymForCharacter(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return XKB_KEY_Return;
    case U'\t': return XKB_KEY_Tab;
    case U'\b': return XKB_KEY_BackSpace;
    default: break;
  }
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return XKB_KEY_NoSymbol;
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return XKB_KEY_NoSymbol;
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

}  // namespace

std::optional<std::uint32_t> StrokeKeysym(const KeyStroke& stroke) {
  const xkb_keysym_t keysym = stroke.kind == KeyStroke::Kind::Named ? xkb_keysym_t{NamedKeyKeysym(stroke.key)}
                                                                   : KeysymForCharacter(stroke.character);
  if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
  return keysym;
}

SendPlan PlanSend(const std::vector<KeyStroke>& strokes) {
  SendPlan plan;
  plan.keys.reserve(strokes.size());
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const KeyStroke& stroke = strokes[i];
    if (stroke.kind == KeyStroke::Kind::Character && stroke.character == U'\n' && i > 0 &&
        strokes[i - 1].kind == KeyStroke::Kind::Character && strokes[i - 1].character == U'\r') {
      continue;  // CR LF is one line break
    }
    const std::optional<std::uint32_t> keysym = StrokeKeysym(stroke);
    if (!keysym) return {{}, "このキーは入力できません: " + DescribeStroke(stroke)};
    plan.keys.push_back(KeyPlan{*keysym, stroke.modifiers, i});
  }
  return plan;
}

}  // namespace brellix
