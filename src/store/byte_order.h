/*
 * Reads and writes integers lowest byte first by shifting, so the machine's own byte order does
 * not matter.
 */
#pragma once
// Little-endian two's complement numbers in the program's files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace brellix::detail {

template <typename Int>
Int ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
  using Unsigned = std::make_unsigned_t<Int>;
  Unsigned value = 0;
  // The caller ensures offset + sizeof(Int) bytes exist. As int16_t, FE FF gives 0xFFFE, returned
  // as -2.
  for (std::size_t i = 0; i < sizeof(Int); ++i) value |= static_cast<Unsigned>(Unsigned{bytes[offset + i]} << (8 * i));
  return static_cast<Int>(value);
}

template <typename Int>
void WriteLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, Int value) {
  using Unsigned = std::make_unsigned_t<Int>;
  const auto bits = static_cast<Unsigned>(value);
  // Overwrites in place, so the vector must already be long enough.
  for (std::size_t i = 0; i < sizeof(Int); ++i) bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace brellix::detail
