#pragma once
// UTF-8 to and from the UTF-16 of Windows' wide-character calls.

#include <string>
#include <string_view>

namespace brellix {

// The UTF-16 of UTF-8 text; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// The UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace brellix
