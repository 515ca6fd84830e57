/*
 * Turns strokes into keys in one pass: a named key stays one, a character with a named key of its
 * own becomes that key, and any other is typed as itself unless no key has it. One such stroke
 * discards the whole plan.
 */
#include "platform/send_plan.h"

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

std::optional<NamedKey> CharacterNamedKey(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return NamedKey::Enter;
    case U'\t': return NamedKey::Tab;
    case U'\b': return NamedKey::Backspace;
    default: return std::nullopt;
  }
}

bool OnNoKey(char32_t c) {
  // Enter, Tab and Backspace lie below 0x20 too, so they leave before the range test.
  if (CharacterNamedKey(c)) return false;
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return true;
  return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

SendPlan PlanSend(const std::vector<KeyStroke>& strokes) {
  SendPlan plan;
  plan.keys.reserve(strokes.size());
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    // CR LF LF gives two Enters: the first LF follows a CR and is skipped, the second follows an
    // LF and counts.
    if (ContinuesLineBreak(strokes, i)) continue;
    const KeyStroke& stroke = strokes[i];
    PlannedKey key{false, 0, NamedKey::Backspace, stroke.modifiers, i};
    if (stroke.kind == KeyStroke::Kind::Named) {
      key.named = true;
      key.key = stroke.key;
    } else if (const auto named = CharacterNamedKey(stroke.character)) {
      key.named = true;
      key.key = *named;
    } else if (OnNoKey(stroke.character)) {
      return {{}, BRELLIX_REASON("brellix::Reason", "このキーは入力できません: %1").With(DescribeStroke(stroke))};
    } else {
      key.character = stroke.character;
    }
    plan.keys.push_back(key);
  }
  return plan;
}

}  // namespace brellix
