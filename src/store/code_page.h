#pragma once
// Code page 932 (Shift_JIS as Windows uses it), the code page of the custom code file.
// ASCII, half-width katakana and 0x80, 0xA0, 0xFD..0xFF (U+0080, U+F8F0..U+F8F3) are
// single bytes; the ton U+FF65 is 0xA5.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/reason.h"

namespace brellix {

// A length byte holds at most this many bytes of a stored string.
inline constexpr std::size_t kMaxStoredBytes = 255;

struct EncodedText {
  std::vector<std::uint8_t> bytes;
  Reason refusal;  // why the text cannot be encoded; empty on success
  bool ok() const { return refusal.empty(); }
};

// UTF-8 to code page 932. Refuses malformed UTF-8 and every character that
// code page 932 cannot hold exactly (it must read back as the same character).
EncodedText EncodeCp932(const std::string& utf8);

// Code page 932 to UTF-8. A byte that does not start a valid character becomes
// U+FFFD and decoding goes on with the next byte.
std::string DecodeCp932(std::span<const std::uint8_t> bytes);

struct DecodedText {
  std::string text;
  bool exact = true;  // encoding the text gives the bytes back
};

// DecodeCp932, and whether EncodeCp932 of the result writes these very bytes:
// not when a byte starts no character, nor for a character the code page also
// holds in another form (the NEC and IBM rows hold some twice).
DecodedText DecodeCp932Exactly(std::span<const std::uint8_t> bytes);

// The bytes a length byte can announce: EncodeCp932, also refusing more than 255 bytes.
EncodedText EncodeStorable(const std::string& utf8);

// Nothing when the text can be stored in the custom code file; otherwise the
// reason it cannot: a character code page 932 lacks, or more than 255 bytes.
std::optional<Reason> CheckStorableText(const std::string& utf8);

}  // namespace brellix
