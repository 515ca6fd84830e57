#pragma once
// What was typed, for a user whose target window is far from the keying window:
// the last characters sent, as one line. Characters show as themselves, Japanese
// included; keys without a character, and keys typed with Ctrl, Alt or Shift held,
// show by their names in braces ("{ENTER}", "{Ctrl+c}"). Kept in memory only.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/key_stroke.h"

namespace brellix {

// How many characters and key names the line keeps, the oldest dropped first.
inline constexpr std::size_t kTypedLineLength = 40;

class TypedLine {
 public:
  // Adds the strokes of one send that was typed.
  void Add(const std::vector<KeyStroke>& strokes);
  // The line, oldest first; empty before anything was typed.
  std::string Text() const;
  // Forgets everything.
  void Clear() { pieces_.clear(); }

 private:
  std::deque<std::string> pieces_;  // one shown character or key name each
};

// How one stroke shows in the line.
std::string ShownStroke(const KeyStroke& stroke);

}  // namespace brellix
