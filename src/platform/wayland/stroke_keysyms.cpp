#include "platform/wayland/stroke_keysyms.h"

#include <xkbcommon/xkbcommon.h>

namespace brellix {
namespace {

// xkbcommon's keysym for a character: a legacy one where there is one (kana
// among them), the Unicode keysym otherwise, none for a non-character.
xkb_keysym_t KeysymForCharacter(char32_t c) {
  if (const std::optional<std::uint32_t> control = ControlCharacterKeysym(c)) return *control;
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
    if (ContinuesLineBreak(strokes, i)) continue;
    const KeyStroke& stroke = strokes[i];
    const std::optional<std::uint32_t> keysym = StrokeKeysym(stroke);
    if (!keysym) return {{}, "このキーは入力できません: " + DescribeStroke(stroke)};
    plan.keys.push_back(KeyPlan{*keysym, stroke.modifiers, i});
  }
  return plan;
}

}  // namespace brellix
