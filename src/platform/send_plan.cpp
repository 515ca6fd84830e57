#include "platform/send_plan.h"

#include <xkbcommon/xkbcommon.h>

namespace brellix {
namespace {

// True for the LF of a CR LF: the pair is one line break, typed once.
bool ContinuesLineBreak(const std::vector<KeyStroke>& strokes, std::size_t index) {
  const auto isCharacter = [&](std::size_t i, char32_t c) {
    return strokes[i].kind == KeyStroke::Kind::Character && strokes[i].character == c;
  };
  return index > 0 && isCharacter(index, U'\n') && isCharacter(index - 1, U'\r');
}

}  // namespace

std::uint32_t CharacterKeysym(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return NamedKeyKeysym(NamedKey::Enter);
    case U'\t': return NamedKeyKeysym(NamedKey::Tab);
    case U'\b': return NamedKeyKeysym(NamedKey::Backspace);
    default: break;
  }
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return 0;
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  // xkbcommon's table of legacy keysyms is the one X and Wayland clients read keys back with.
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

std::uint32_t StrokeKeysym(const KeyStroke& stroke) {
  return stroke.kind == KeyStroke::Kind::Named ? NamedKeyKeysym(stroke.key) : CharacterKeysym(stroke.character);
}

SendPlan PlanSend(const std::vector<KeyStroke>& strokes) {
  SendPlan plan;
  plan.keys.reserve(strokes.size());
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    if (ContinuesLineBreak(strokes, i)) continue;
    const std::uint32_t keysym = StrokeKeysym(strokes[i]);
    if (keysym == 0) {
      return {{}, BRELLIX_REASON("brellix::Reason", "このキーは入力できません: %1").With(DescribeStroke(strokes[i]))};
    }
    plan.keys.push_back(PlannedKey{keysym, strokes[i].modifiers, i});
  }
  return plan;
}

}  // namespace brellix
