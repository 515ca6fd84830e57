// Feeds arbitrary bytes to the custom code reader and checks the table's invariants.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "store/code_page.h"
#include "store/custom_codes.h"

namespace {

// Every loaded string must be well-formed UTF-8: the windows show them as they are.
bool IsUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brellix;
  const CustomCodeTable table = ParseCustomCodes(std::span<const std::uint8_t>(data, size));

  FUZZ_CHECK(!table.CustomCodes.empty());
  FUZZ_CHECK(table.CustomCodes.size() == table.CustomTexts.size());
  FUZZ_CHECK(table.CustomCodes.size() <= kMaxCustomCodes);
  // Each entry needs at least its two length bytes in the file.
  FUZZ_CHECK(table.CustomCodes.size() == 1 || 2 + 2 * table.CustomCodes.size() <= size);

  for (std::size_t i = 0; i < table.CustomCodes.size(); ++i) {
    for (const std::string* s : {&table.CustomCodes[i], &table.CustomTexts[i]}) FUZZ_CHECK(IsUtf8(*s));
  }

  // Whatever was read can be saved, reads back the same, and its entries are
  // written back byte for byte as they were read.
  const EncodedCustomCodes saved = CustomCodeFileBytes(table);
  FUZZ_CHECK(saved.refusal.empty());
  FUZZ_CHECK(ParseCustomCodes(saved.bytes) == table);
  if (table != CustomCodeTable::Blank()) {
    FUZZ_CHECK(saved.bytes.size() <= size);
    FUZZ_CHECK(std::equal(saved.bytes.begin() + 2, saved.bytes.end(), data + 2));
  }
  return 0;
}
