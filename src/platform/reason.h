#pragma once
// A text for the user as a value: a text of the program's catalogue (its Japanese
// source, with %1, %2, ... where its arguments go) and the arguments, each a plain
// text shown as it is (a name, a path, a number) or a reason of its own. The layers
// below the windows report their reasons this way; the Qt layer turns them into the
// chosen language, and JapaneseText into the source language without a catalogue.

#include <concepts>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Marks a catalogue text where it is written (the catalogue's tools read it as
// QT_TRANSLATE_NOOP): BRELLIX_REASON("brellix::Reason", "...%1...").With(path).
#define BRELLIX_REASON(context, text) ::brellix::Reason::FromCatalogue(context, text)

namespace brellix {

class Reason {
 public:
  // No reason: nothing went wrong.
  Reason() = default;
  // A plain text, shown as it is in every language.
  Reason(std::string plain) : text_(std::move(plain)) {}  // NOLINT: plain texts pass as reasons
  Reason(const char* plain) : text_(plain) {}             // NOLINT
  // A text of the catalogue; written through BRELLIX_REASON so that the catalogue finds it.
  static Reason FromCatalogue(const char* context, const char* text);

  // Adds the next argument (%1 first).
  Reason& With(Reason argument) &;
  Reason&& With(Reason argument) &&;

  bool empty() const { return text_.empty() && arguments_.empty(); }
  // The context of a catalogue text; null for a plain text.
  const char* context() const { return context_; }
  const std::string& text() const { return text_; }
  const std::vector<Reason>& arguments() const { return arguments_; }

  // The same texts and arguments. A plain string never compares by conversion
  // (compare JapaneseText with it), so the template takes reasons alone.
  bool Equals(const Reason& other) const;
  template <typename R>
    requires std::same_as<R, Reason>
  friend bool operator==(const R& a, const R& b) {
    return a.Equals(b);
  }

 private:
  const char* context_ = nullptr;
  std::string text_;
  std::vector<Reason> arguments_;
};

// Fills %1 ... %9 of `pattern` with `arguments` in one pass; an argument's own "%1" stays as it is.
std::string FillArguments(std::string_view pattern, const std::vector<std::string>& arguments);

// The reason in the source language: every catalogue text as written, its arguments filled in.
std::string JapaneseText(const Reason& reason);

// Writes JapaneseText, for test output and logs.
std::ostream& operator<<(std::ostream& out, const Reason& reason);

}  // namespace brellix
