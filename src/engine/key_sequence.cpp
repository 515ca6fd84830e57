#include "engine/key_sequence.h"

#include <optional>
#include <utility>

#include "platform/utf8.h"

namespace brellix {
namespace {

constexpr char32_t kShiftPrefix = U'+';
constexpr char32_t kCtrlPrefix = U'^';
constexpr char32_t kAltPrefix = U'%';
constexpr char32_t kEnterShorthand = U'~';
constexpr char32_t kGroupOpen = U'(';
constexpr char32_t kGroupClose = U')';
constexpr char32_t kBraceOpen = U'{';
constexpr char32_t kBraceClose = U'}';
constexpr char32_t kCountSeparator = U' ';

// Reasons are for the user and start with where the fault is (%1): "3 文字目の…"
// counts characters from 1, "3 ﾊﾞｲﾄ目…" bytes.
std::string Position(std::size_t index) { return std::to_string(index + 1); }

// Decodes UTF-8 strictly: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u32string> DecodeUtf8(std::string_view text, Reason& error) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char read = ReadUtf8Char(text, i);
    if (read.error != Utf8Error::None) {
      error = read.error == Utf8Error::Truncated ? BRELLIX_REASON("brellix::Reason", "%1 ﾊﾞｲﾄ目で UTF-8 が途切れています。")
                                                 : BRELLIX_REASON("brellix::Reason", "%1 ﾊﾞｲﾄ目が UTF-8 として正しくありません。");
      error.With(std::to_string(i + read.errorOffset + 1));
      return std::nullopt;
    }
    out += read.character;
    i += read.length;
  }
  return out;
}

std::optional<NamedKey> LookUpKeyName(std::u32string_view name) {
  std::string upper;
  for (char32_t c : name) {
    if (c >= 0x80) return std::nullopt;  // every name is ASCII
    upper += static_cast<char>(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c);
  }
  return NamedKeyFromName(upper);
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

class Parser {
 public:
  explicit Parser(std::u32string text) : text_(std::move(text)) {}

  ParsedSequence Parse() {
    while (pos_ < text_.size() && error_.empty()) Step();
    if (error_.empty() && !openGroups_.empty()) {
      Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の「(」が閉じていません。").With(Position(openGroups_.back().position)));
    }
    ParsedSequence result;
    if (!error_.empty()) {
      result.ok = false;
      result.error = error_;
    } else {
      result.strokes = std::move(strokes_);
    }
    return result;
  }

 private:
  struct OpenGroup {
    std::size_t position;
    std::uint8_t heldBefore;  // what was held around the group before it opened
  };

  void Step() {
    const std::size_t at = pos_;
    const char32_t c = text_[pos_++];
    switch (c) {
      case kShiftPrefix: pending_ |= kShiftBit; return;
      case kCtrlPrefix: pending_ |= kCtrlBit; return;
      case kAltPrefix: pending_ |= kAltBit; return;
      case kGroupOpen:
        openGroups_.push_back({at, held_});
        held_ |= pending_;
        pending_ = kNoModifier;
        return;
      case kGroupClose:
        if (openGroups_.empty()) {
          Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の「)」に対応する「(」がありません。").With(Position(at)));
          return;
        }
        // Prefixes with no key after them in the group hold nothing.
        held_ = openGroups_.back().heldBefore;
        openGroups_.pop_back();
        pending_ = kNoModifier;
        return;
      case kBraceClose:
        Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の「}」に対応する「{」がありません。").With(Position(at)));
        return;
      case kBraceOpen: ParseBraced(at); return;
      case kEnterShorthand: Emit(KeyStroke::Named(NamedKey::Enter), 1); return;
      default: Emit(KeyStroke::Char(c), 1); return;
    }
  }

  // "{name}" or "{name count}". The first character after "{" always belongs to
  // the name, so "{}}" and "{{}" are the braces themselves and "{ }" is a blank.
  void ParseBraced(std::size_t open) {
    if (pos_ >= text_.size()) {
      Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の「{」が閉じていません。").With(Position(open)));
      return;
    }
    const std::size_t nameStart = pos_++;
    if (text_[nameStart] == kBraceClose && (pos_ >= text_.size() || (text_[pos_] != kBraceClose &&
                                                                      text_[pos_] != kCountSeparator))) {
      Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の「{}」の中が空です。").With(Position(open)));
      return;
    }
    while (pos_ < text_.size() && text_[pos_] != kBraceClose && text_[pos_] != kCountSeparator) ++pos_;
    const std::u32string_view name(text_.data() + nameStart, pos_ - nameStart);

    std::size_t count = 1;
    if (pos_ < text_.size() && text_[pos_] == kCountSeparator) {
      const std::size_t countStart = ++pos_;
      while (pos_ < text_.size() && text_[pos_] != kBraceClose) ++pos_;
      if (pos_ >= text_.size()) {
        Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の「{」が閉じていません。").With(Position(open)));
        return;
      }
      const std::u32string_view digits(text_.data() + countStart, pos_ - countStart);
      if (!ParseCount(digits, count)) {
        Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の繰り返し回数「%2」が正しくありません (0 から %3)。")
                 .With(Position(countStart))
                 .With(ToUtf8(digits))
                 .With(std::to_string(kMaxRepeatCount)));
        return;
      }
    }
    if (pos_ >= text_.size()) {
      Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目の「{」が閉じていません。").With(Position(open)));
      return;
    }
    ++pos_;  // the closing brace

    if (name.size() == 1) {
      Emit(KeyStroke::Char(name[0]), count);
      return;
    }
    const std::optional<NamedKey> key = LookUpKeyName(name);
    if (!key) {
      Fail(BRELLIX_REASON("brellix::Reason", "%1 文字目のｷｰ名「%2」はありません。").With(Position(nameStart)).With(ToUtf8(name)));
      return;
    }
    Emit(KeyStroke::Named(*key), count);
  }

  static bool ParseCount(std::u32string_view digits, std::size_t& count) {
    if (digits.empty()) return false;
    std::size_t value = 0;
    for (char32_t c : digits) {
      if (c < U'0' || c > U'9') return false;
      value = value * 10 + (c - U'0');
      if (value > kMaxRepeatCount) return false;
    }
    count = value;
    return true;
  }

  void Emit(KeyStroke stroke, std::size_t count) {
    stroke.modifiers = held_ | pending_;
    pending_ = kNoModifier;
    strokes_.insert(strokes_.end(), count, stroke);
  }

  void Fail(Reason reason) { error_ = std::move(reason); }

  std::u32string text_;
  std::size_t pos_ = 0;
  std::uint8_t pending_ = kNoModifier;  // prefixes waiting for their key or group
  std::uint8_t held_ = kNoModifier;     // modifiers of the enclosing groups
  std::vector<OpenGroup> openGroups_;
  std::vector<KeyStroke> strokes_;
  Reason error_;
};

}  // namespace

ParsedSequence ParseKeySequence(std::string_view sequence) {
  Reason error;
  std::optional<std::u32string> text = DecodeUtf8(sequence, error);
  if (!text) return ParsedSequence{false, {}, error};
  return Parser(std::move(*text)).Parse();
}

SendResult SendKeys(KeySender& sender, const std::string& sequence) {
  ParsedSequence parsed = ParseKeySequence(sequence);
  if (!parsed.ok) return SendResult{false, parsed.error};
  // Nothing to type (the empty sequence, or prefixes alone) is a success that
  // leaves the platform untouched.
  if (parsed.strokes.empty()) return SendResult{};
  return sender.Send(parsed.strokes);
}

}  // namespace brellix
