#include "store/code_page.h"

#include <array>

#include "platform/code_page_932.h"
#include "platform/utf8.h"

namespace brellix {
namespace {

// Only double-byte characters go through the system's table: ASCII, half-width
// katakana and the five other single bytes are mapped here, so tables that map
// 0x5C to the yen sign cannot change them.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHalfWidthFirst = 0xFF61;  // U+FF61..U+FF9F are the bytes 0xA1..0xDF
constexpr char32_t kHalfWidthLast = 0xFF9F;
constexpr std::uint8_t kHalfWidthFirstByte = 0xA1;
constexpr std::uint8_t kHalfWidthLastByte = 0xDF;

// The five single bytes the system tables leave unmapped, mapped as the code page itself does.
struct SingleByteMapping {
  std::uint8_t byte;
  char32_t character;
};
constexpr std::array<SingleByteMapping, 5> kUnmappedSingleBytes{{
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}}};

std::optional<char32_t> CharacterOfSingleByte(std::uint8_t b) {
  for (const SingleByteMapping& m : kUnmappedSingleBytes) {
    if (m.byte == b) return m.character;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> SingleByteOfCharacter(char32_t c) {
  for (const SingleByteMapping& m : kUnmappedSingleBytes) {
    if (m.character == c) return m.byte;
  }
  return std::nullopt;
}

bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Reads one strictly valid UTF-8 character at `pos` and moves past it; nothing
// for an overlong form, a surrogate, a value past U+10FFFF or a cut sequence.
std::optional<char32_t> NextUtf8(const std::string& s, std::size_t& pos) {
  const Utf8Char read = ReadUtf8Char(s, pos);
  if (read.error != Utf8Error::None) return std::nullopt;
  pos += read.length;
  return read.character;
}

}  // namespace

EncodedText EncodeCp932(const std::string& utf8) {
  EncodedText result;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> c = NextUtf8(utf8, pos);
    if (!c) {
      result.refusal = BRELLIX_REASON("brellix::Reason", "文字列に正しくない文字が含まれています。");
      return result;
    }
    if (*c < 0x80) {
      result.bytes.push_back(static_cast<std::uint8_t>(*c));
      continue;
    }
    if (*c >= kHalfWidthFirst && *c <= kHalfWidthLast) {
      result.bytes.push_back(static_cast<std::uint8_t>(kHalfWidthFirstByte + (*c - kHalfWidthFirst)));
      continue;
    }
    if (const std::optional<std::uint8_t> single = SingleByteOfCharacter(*c)) {
      result.bytes.push_back(*single);
      continue;
    }
    const std::string character = utf8.substr(start, pos - start);
    const std::optional<Cp932Pair> pair = Cp932PairOf(*c);
    // Only a double-byte form that reads back as the same character is kept:
    // glibc also maps e.g. U+00A5 to 0x5C, which would read back as "\".
    const bool exact = pair && IsLeadByte((*pair)[0]) && Cp932PairCharacter(*pair) == *c;
    if (!exact) {
      result.bytes.clear();
      result.refusal = BRELLIX_REASON("brellix::Reason", "保存できない文字「%1」が含まれています。").With(character);
      return result;
    }
    result.bytes.push_back((*pair)[0]);
    result.bytes.push_back((*pair)[1]);
  }
  return result;
}

DecodedText DecodeCp932Exactly(std::span<const std::uint8_t> bytes) {
  DecodedText result;
  std::string& out = result.text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    // Single bytes decode to characters that EncodeCp932 writes back as the same byte.
    if (b < 0x80) {
      // A run of ASCII at once: most texts and every code are nothing else.
      std::size_t end = i + 1;
      while (end < bytes.size() && bytes[end] < 0x80) ++end;
      out.append(reinterpret_cast<const char*>(bytes.data() + i), end - i);
      i = end;
    } else if (b >= kHalfWidthFirstByte && b <= kHalfWidthLastByte) {
      AppendUtf8(out, kHalfWidthFirst + (b - kHalfWidthFirstByte));
      ++i;
    } else if (const std::optional<char32_t> single = CharacterOfSingleByte(b)) {
      AppendUtf8(out, *single);
      ++i;
    } else if (IsLeadByte(b) && i + 1 < bytes.size() && IsTrailByte(bytes[i + 1])) {
      const Cp932Pair pair{b, bytes[i + 1]};
      if (const std::optional<char32_t> decoded = Cp932PairCharacter(pair)) {
        AppendUtf8(out, *decoded);
        i += 2;
        // EncodeCp932 writes a character back as this pair exactly when the
        // system's table does: the pair reads back as the character, which is
        // none of the single bytes.
        if (result.exact) result.exact = Cp932PairOf(*decoded) == pair;
      } else {
        AppendUtf8(out, kReplacement);
        result.exact = false;
        ++i;
      }
    } else {
      AppendUtf8(out, kReplacement);
      result.exact = false;
      ++i;
    }
  }
  return result;
}

std::string DecodeCp932(std::span<const std::uint8_t> bytes) { return DecodeCp932Exactly(bytes).text; }

EncodedText EncodeStorable(const std::string& utf8) {
  EncodedText encoded = EncodeCp932(utf8);
  if (encoded.ok() && encoded.bytes.size() > kMaxStoredBytes) {
    encoded.bytes.clear();
    encoded.refusal = BRELLIX_REASON("brellix::Reason", "文字列が長すぎます（保存できるのは半角255文字、全角127文字までです）。");
  }
  return encoded;
}

std::optional<Reason> CheckStorableText(const std::string& utf8) {
  EncodedText encoded = EncodeStorable(utf8);
  if (!encoded.ok()) return std::move(encoded.refusal);
  return std::nullopt;
}

}  // namespace brellix
