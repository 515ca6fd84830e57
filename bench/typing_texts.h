#pragma once
// The texts the typing benchmarks type, and how what arrived is counted.

#include <cstddef>
#include <string>

namespace brellix::bench {

inline std::size_t CountCharacters(const std::string& utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Characters of the expected text missing or wrong in what arrived (by position).
inline std::size_t CharactersLost(const std::string& expected, const std::string& got) {
  std::size_t lost = 0;
  std::size_t e = 0;
  std::size_t g = 0;
  auto next = [](const std::string& s, std::size_t& i) {
    std::size_t start = i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return s.substr(start, i - start);
  };
  while (e < expected.size()) {
    const std::string want = next(expected, e);
    if (g >= got.size() || next(got, g) != want) ++lost;
  }
  return lost;
}

// A text of the given length in bytes, of ASCII words.
inline std::string AsciiText(std::size_t length) {
  const std::string words = "the quick brown fox jumps over the lazy dog 0123456789 ";
  std::string text;
  while (text.size() < length) text += words;
  return text.substr(0, length);
}

// A text of the given number of characters, of full-width and half-width kana.
inline std::string KanaText(std::size_t characters) {
  const std::string kana =
      "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
      "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ";
  std::string text;
  std::size_t i = 0;
  while (CountCharacters(text) < characters) {
    std::size_t end = i + 1;
    while (end < kana.size() && (static_cast<unsigned char>(kana[end]) & 0xC0) == 0x80) ++end;
    text += kana.substr(i, end - i);
    i = end < kana.size() ? end : 0;
  }
  return text;
}

}  // namespace brellix::bench
