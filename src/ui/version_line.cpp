/*
 * Formats three numbers as the version text, zero-padding the last two.
 */
#include "ui/version_line.h"

#include <cstdio>

namespace brellix {

std::string VersionLine(int major, int minor, int revision) {
  // Three 32-bit ints, two dots and the terminator need at most 36 bytes.
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "%d.%02d.%04d", major, minor, revision);
  return std::string("Version : ") + numbers;
}

}  // namespace brellix
