// Code page 932's double-byte characters through glibc's iconv.
#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/code_page_932.h"
#include "platform/utf8.h"

namespace brellix {
namespace {

// glibc knows code page 932 under these names.
constexpr std::array<const char*, 3> kCp932Names{"CP932", "WINDOWS-31J", "SHIFT_JIS"};

class Converter {
 public:
  // From UTF-8 to code page 932 when toCp932, else the other way.
  explicit Converter(bool toCp932) {
    for (const char* name : kCp932Names) {
      handle_ = toCp932 ? iconv_open(name, "UTF-8") : iconv_open("UTF-8", name);
      if (handle_ != kInvalid) return;
    }
  }
  ~Converter() {
    if (handle_ != kInvalid) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The converted bytes of one whole character, or nothing.
  std::optional<std::string> Convert(std::string_view in) {
    if (handle_ == kInvalid) return std::nullopt;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 16> out{};
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
      return std::nullopt;
    }
    return std::string(out.data(), outPtr);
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
  const char bytes[2] = {static_cast<char>(pair[0]), static_cast<char>(pair[1])};
  const std::optional<std::string> utf8 = FromCp932().Convert(std::string_view(bytes, 2));
  if (!utf8 || utf8->empty()) return std::nullopt;
  const Utf8Char read = ReadUtf8Char(*utf8, 0);
  if (read.error != Utf8Error::None || read.length != utf8->size()) return std::nullopt;
  return read.character;
}

std::optional<Cp932Pair> Cp932PairOf(char32_t character) {
  std::string utf8;
  AppendUtf8(utf8, character);
  const std::optional<std::string> encoded = ToCp932().Convert(utf8);
  if (!encoded || encoded->size() != 2) return std::nullopt;
  return Cp932Pair{static_cast<std::uint8_t>((*encoded)[0]), static_cast<std::uint8_t>((*encoded)[1])};
}

}  // namespace brellix
