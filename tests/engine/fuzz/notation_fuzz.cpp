// Feeds arbitrary bytes to the key-sequence notation, as a custom text from a
// file reaches it, and checks what the parser and the send make of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/key_sequence.h"
#include "fuzz_check.h"
#include "platform/utf8.h"

namespace {

using namespace brellix;

constexpr std::uint8_t kEveryModifier = kShiftBit | kCtrlBit | kAltBit;

// A sender that keeps what it is given.
class KeepingSender final : public KeySender {
 public:
  SendResult Send(const std::vector<KeyStroke>& strokes) override {
    sends.push_back(strokes);
    return {};
  }
  std::vector<std::vector<KeyStroke>> sends;
};

std::size_t CountOf(std::string_view text, char c) {
  std::size_t count = 0;
  for (char b : text) count += b == c;
  return count;
}

// Characters of well-formed UTF-8: the bytes that are not continuation bytes.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char b : text) count += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
  return count;
}

// The number a reason starts with when the unit follows it ("3 文字目…"); 0 otherwise.
std::size_t LeadingNumber(const std::string& reason, std::string_view unit) {
  std::size_t value = 0;
  std::size_t i = 0;
  for (; i < reason.size() && reason[i] >= '0' && reason[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::size_t>(reason[i] - '0');
  }
  return std::string_view(reason).substr(i).starts_with(unit) ? value : 0;
}

// The strokes written back in the notation, every key in braces with its own
// prefixes: "%^{a}", "+{PGUP}", "{+}".
std::string Canonical(const std::vector<KeyStroke>& strokes) {
  std::string out;
  for (const KeyStroke& stroke : strokes) {
    if (stroke.modifiers & kAltBit) out += '%';
    if (stroke.modifiers & kCtrlBit) out += '^';
    if (stroke.modifiers & kShiftBit) out += '+';
    out += '{';
    if (stroke.kind == KeyStroke::Kind::Named) {
      out += NamedKeyName(stroke.key);
    } else {
      AppendUtf8(out, stroke.character);
    }
    out += '}';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sequence(reinterpret_cast<const char*>(data), size);
  const ParsedSequence parsed = ParseKeySequence(sequence);

  // Accepted exactly when there is no reason; strokes only on success.
  FUZZ_CHECK(parsed.ok == parsed.error.empty());
  if (!parsed.ok) FUZZ_CHECK(parsed.strokes.empty());

  // Each brace can repeat its key up to the bound, every other character gives
  // at most one key: nothing repeats beyond that.
  FUZZ_CHECK(parsed.strokes.size() <= CountOf(sequence, '{') * kMaxRepeatCount + size);

  if (!parsed.ok) {
    // A reason points into the sequence: a byte of it, or a character of it.
    const std::size_t byte = LeadingNumber(JapaneseText(parsed.error), " ﾊﾞｲﾄ目");
    const std::size_t character = LeadingNumber(JapaneseText(parsed.error), " 文字目");
    FUZZ_CHECK((byte >= 1 && byte <= size) || (character >= 1 && character <= CharacterCount(sequence)));
  }

  for (const KeyStroke& stroke : parsed.strokes) {
    FUZZ_CHECK((stroke.modifiers & ~kEveryModifier) == 0);
    if (stroke.kind == KeyStroke::Kind::Named) {
      FUZZ_CHECK(stroke.key <= NamedKey::Divide);
    } else {
      FUZZ_CHECK(stroke.character <= 0x10FFFF);
      FUZZ_CHECK(stroke.character < 0xD800 || stroke.character > 0xDFFF);
    }
  }

  // The same text parses the same way, and the strokes written back in braces
  // parse to themselves.
  FUZZ_CHECK(ParseKeySequence(sequence).strokes == parsed.strokes);
  if (parsed.ok) {
    const ParsedSequence again = ParseKeySequence(Canonical(parsed.strokes));
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.strokes == parsed.strokes);
  }

  // The send hands the sender exactly the strokes, once, and only when there are some.
  KeepingSender sender;
  const SendResult sent = SendKeys(sender, std::string(sequence));
  FUZZ_CHECK(sent.ok == parsed.ok);
  FUZZ_CHECK(sent.reason == parsed.error);
  if (parsed.ok && !parsed.strokes.empty()) {
    FUZZ_CHECK(sender.sends.size() == 1);
    FUZZ_CHECK(sender.sends[0] == parsed.strokes);
  } else {
    FUZZ_CHECK(sender.sends.empty());
  }
  return 0;
}
