// Code page 932's double-byte characters through Windows' own converter. Its
// invalid-character checks are asked for: a pair that is no character fails
// instead of becoming the katakana middle dot, and a character the code page
// lacks fails instead of a best-fit look-alike or "?".
#include <windows.h>

#include "platform/code_page_932.h"

namespace brellix {
namespace {

constexpr UINT kCodePage = 932;

}  // namespace

std::optional<char32_t> Cp932PairCharacter(Cp932Pair pair) {
  const char bytes[2] = {static_cast<char>(pair[0]), static_cast<char>(pair[1])};
  wchar_t wide[2] = {};
  const int count = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2);
  // Every character of the code page is in the Basic Multilingual Plane: one unit.
  if (count != 1) return std::nullopt;
  return static_cast<char32_t>(wide[0]);
}

std::optional<Cp932Pair> Cp932PairOf(char32_t character) {
  if (character > 0xFFFF || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
  const wchar_t wide = static_cast<wchar_t>(character);
  char bytes[4] = {};
  BOOL usedDefault = FALSE;
  const int count = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr,
                                        &usedDefault);
  if (count != 2 || usedDefault) return std::nullopt;
  return Cp932Pair{static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1])};
}

}  // namespace brellix
