// Feeds arbitrary bytes to the settings reader and checks the loaded record.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "store/byte_order.h"
#include "store/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brellix;
  const std::span<const std::uint8_t> bytes(data, size);
  const Settings s = ParseSettings(bytes);

  FUZZ_CHECK(s.TooLength >= 10 && s.TooLength <= 1000);
  FUZZ_CHECK(s.CharGap >= 10 && s.CharGap <= 1000);
  FUZZ_CHECK(s.Wait <= 100);
  // Roles are taken as read, or are first-run values past the end of the file.
  FUZZ_CHECK(s.ClickRole == (size >= 4 ? detail::ReadLittleEndian<std::int32_t>(bytes, 0) : 0));
  FUZZ_CHECK(s.CtrlRole == (size >= 8 ? detail::ReadLittleEndian<std::int32_t>(bytes, 4) : 2));
  FUZZ_CHECK(s.ShiftRole == (size >= 12 ? detail::ReadLittleEndian<std::int32_t>(bytes, 8) : 1));
  if (size >= kSettingsFileSize) {
    const std::int16_t wait = detail::ReadLittleEndian<std::int16_t>(bytes, 16);
    FUZZ_CHECK(s.Wait == (wait > 100 ? 100 : wait));
  }

  // A save keeps every byte past the record, and the record reads back as the same.
  const std::vector<std::uint8_t> saved = SettingsFileBytes(s, bytes);
  FUZZ_CHECK(saved.size() == (size > kSettingsFileSize ? size : kSettingsFileSize));
  for (std::size_t i = kSettingsFileSize; i < size; ++i) FUZZ_CHECK(saved[i] == data[i]);
  FUZZ_CHECK(ParseSettings(saved) == s);
  return 0;
}
