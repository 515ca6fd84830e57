#pragma once
// The system's table of the double-byte characters of code page 932 (iconv on
// Linux, the code page's own converter on Windows). The single bytes and what
// makes a conversion exact are the store's; this answers one pair at a time.

#include <array>
#include <cstdint>
#include <optional>

namespace brellix {

using Cp932Pair = std::array<std::uint8_t, 2>;

// The character a lead and a trail byte stand for; nothing when the pair is no
// character of the code page.
std::optional<char32_t> Cp932PairCharacter(Cp932Pair pair);

// The pair the system writes a character as; nothing when the code page has
// no double-byte form of it (a single-byte character, or none at all).
std::optional<Cp932Pair> Cp932PairOf(char32_t character);

}  // namespace brellix
