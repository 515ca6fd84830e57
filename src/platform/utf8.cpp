/*
 * Converts between UTF-8 bytes and code points, one character at a time. The reader takes the
 * length from the lead byte, gathers six bits from each continuation byte and checks the range at
 * the end; the writer does the reverse by the size of the code point.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace brellix {

Utf8Char ReadUtf8Char(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  Utf8Char result;
  // The smallest code point that needs this length, used below to refuse overlong forms: C0 AF
  // decodes to 0x2F, which is under 0x80.
  char32_t lowest = 0;
  if (lead < 0x80) {
    result.character = lead;
    result.length = 1;
    return result;
  } else if ((lead & 0xE0) == 0xC0) {
    result.length = 2, result.character = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    result.length = 3, result.character = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    result.length = 4, result.character = lead & 0x07, lowest = 0x10000;
  } else {
    result.error = Utf8Error::Invalid;
    return result;
  }
  if (pos + result.length > text.size()) {
    result.error = Utf8Error::Truncated;
    return result;
  }
  for (std::size_t k = 1; k < result.length; ++k) {
    const std::uint8_t next = byte(pos + k);
    if ((next & 0xC0) != 0x80) {
      result.error = Utf8Error::Invalid;
      result.errorOffset = k;
      return result;
    }
    // For E3 81 82 the value goes from 0x3 to 0xC1 to 0x3042.
    result.character = (result.character << 6) | (next & 0x3F);
  }
  const char32_t c = result.character;
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) result.error = Utf8Error::Invalid;
  return result;
}

// Expects a valid code point, as the ranges only choose the length: 0x3042 takes three bytes, E3
// 81 82.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace brellix
