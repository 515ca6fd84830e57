#pragma once
// UTF-8, the form every string of the program is kept in.

#include <cstddef>
#include <string>
#include <string_view>

namespace brellix {

enum class Utf8Error { None, Invalid, Truncated };

// One character read from UTF-8: its code point and length in bytes, or why
// the bytes are not strict UTF-8 and at which byte (counted from the start of
// the character) the fault lies.
struct Utf8Char {
  char32_t character = 0;
  std::size_t length = 0;
  Utf8Error error = Utf8Error::None;
  std::size_t errorOffset = 0;
};

// Reads the character at pos (pos < text.size()). Strict: no overlong forms,
// no surrogates, nothing above U+10FFFF.
Utf8Char ReadUtf8Char(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace brellix
