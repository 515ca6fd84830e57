#pragma once
// The custom code table: the user's own codes and the texts sent for them.
// Stored in "custom.dat" in the program's folder.

#include <string>
#include <vector>

namespace brellix {

// Two parallel arrays from index 0 with the same size; entry i is
// (CustomCodes[i], CustomTexts[i]). Strings are UTF-8. From the first load on
// the table holds at least one entry; without a file it is the blank entry.
struct CustomCodeTable {
  std::vector<std::string> CustomCodes;
  std::vector<std::string> CustomTexts;

  // One entry whose code and text are both empty.
  static CustomCodeTable Blank() { return CustomCodeTable{{std::string()}, {std::string()}}; }
  friend bool operator==(const CustomCodeTable&, const CustomCodeTable&) = default;
};

}  // namespace brellix
