#pragma once
// Shows a topic of the help file, chosen by context number.

#include <cstdint>
#include <string>

namespace brellix {

// The one help command there is: show the topic whose context number is given.
inline constexpr std::int16_t kHelpContextCommand = 1;

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Opens the help file at the topic of the context number; the viewer lives on by itself.
  virtual void ShowHelp(const std::string& helpFile, std::int16_t command, std::int32_t context) = 0;
};

}  // namespace brellix
