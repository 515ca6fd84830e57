/*
 * Builds, compares and flattens user-facing texts that are trees: a pattern and its arguments,
 * each a reason itself. With grows the tree, Equals walks two of them side by side, and
 * JapaneseText flattens one from the leaves up through FillArguments.
 */
#include "platform/reason.h"

#include <ostream>

namespace brellix {

Reason Reason::FromCatalogue(const char* context, const char* text) {
  Reason reason(text);
  // Only the pointer is kept, so the context must outlive the reason, as a string literal does;
  // the text is copied.
  reason.context_ = context;
  return reason;
}

Reason& Reason::With(Reason argument) & {
  arguments_.push_back(std::move(argument));
  return *this;
}

Reason&& Reason::With(Reason argument) && {
  arguments_.push_back(std::move(argument));
  return std::move(*this);
}

bool Reason::Equals(const Reason& other) const {
  // Contexts are compared by their characters, since equal literals in different source files may
  // have different addresses. Null matches only null.
  const bool sameContext = (context_ == nullptr) == (other.context_ == nullptr) &&
                           (context_ == nullptr || std::string_view(context_) == other.context_);
  if (!sameContext || text_ != other.text_ || arguments_.size() != other.arguments_.size()) return false;
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    if (!arguments_[i].Equals(other.arguments_[i])) return false;
  }
  return true;
}

std::string FillArguments(std::string_view pattern, const std::vector<std::string>& arguments) {
  std::string filled;
  filled.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // With the arguments "a%1" and "b", "%2: %1" gives "b: a%1". A number without an argument
    // stays as written, and "%10" reads as %1 followed by a 0.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (index < arguments.size()) {
        filled += arguments[index];
        ++i;
        continue;
      }
    }
    filled += pattern[i];
  }
  return filled;
}

std::string JapaneseText(const Reason& reason) {
  if (reason.arguments().empty()) return reason.text();
  std::vector<std::string> arguments;
  arguments.reserve(reason.arguments().size());
  for (const Reason& argument : reason.arguments()) arguments.push_back(JapaneseText(argument));
  return FillArguments(reason.text(), arguments);
}

std::ostream& operator<<(std::ostream& out, const Reason& reason) { return out << JapaneseText(reason); }

}  // namespace brellix
