// Code page 932's double-byte characters through glibc's iconv, to and from
// UTF-32 (the machine's order), one character at a time.
#include <iconv.h>

#include <array>
#include <cstring>

#include "platform/code_page_932.h"

namespace brellix {
namespace {

// glibc knows code page 932 under these names.
constexpr std::array<const char*, 3> kCp932Names{"CP932", "WINDOWS-31J", "SHIFT_JIS"};
// A code point as a 32-bit number in the machine's byte order.
constexpr const char* kCharacterCode = "WCHAR_T";
static_assert(sizeof(wchar_t) == sizeof(char32_t), "glibc's wchar_t holds one code point");

class Converter {
 public:
  // From UTF-32 to code page 932 when toCp932, else the other way.
  explicit Converter(bool toCp932) {
    for (const char* name : kCp932Names) {
      handle_ = toCp932 ? iconv_open(name, kCharacterCode) : iconv_open(kCharacterCode, name);
      if (handle_ != kInvalid) return;
    }
  }
  ~Converter() {
    if (handle_ != kInvalid) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts the whole input; the number of bytes written to `out`, or nothing.
  template <std::size_t N>
  std::optional<std::size_t> Convert(const void* in, std::size_t size, std::array<char, N>& out) {
    if (handle_ == kInvalid) return std::nullopt;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = static_cast<char*>(const_cast<void*>(in));
    std::size_t inLeft = size;
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
      return std::nullopt;
    }
    return out.size() - outLeft;
  }

 private:
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
  iconv_t handle_ = kInvalid;
};

// Opening a converter costs far more than converting one character, so each
// direction is opened once per thread and reset before every use.
Converter& ToCp932() {
  thread_local Converter converter(true);
  return converter;
}

Converter& FromCp932() {
  thread_local Converter converter(false);
  return converter;
}

}  // namespace

std::optional<char32_t> Cp932PairCharacter(Cp932Pair pair) {
  std::array<char, 8> out{};
  const std::optional<std::size_t> written = FromCp932().Convert(pair.data(), pair.size(), out);
  if (!written || *written != sizeof(char32_t)) return std::nullopt;
  char32_t character = 0;
  std::memcpy(&character, out.data(), sizeof character);
  return character;
}

std::optional<Cp932Pair> Cp932PairOf(char32_t character) {
  std::array<char, 8> out{};
  const std::optional<std::size_t> written = ToCp932().Convert(&character, sizeof character, out);
  if (!written || *written != 2) return std::nullopt;
  return Cp932Pair{static_cast<std::uint8_t>(out[0]), static_cast<std::uint8_t>(out[1])};
}

}  // namespace brellix
