#pragma once
// Codes in test tables are written with "." for the ton and "-" for the too.

#include <string>
#include <string_view>

#include "engine/translation.h"

namespace brellix::test {

inline std::string Code(std::string_view dotsAndDashes) {
  std::string code;
  for (char c : dotsAndDashes) {
    if (c == '.') {
      code += kTon;
    } else {
      code += c;
    }
  }
  return code;
}

}  // namespace brellix::test
