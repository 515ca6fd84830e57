#pragma once
// The key-sequence notation: text such as "+a", "{BACKSPACE}", "%^+(ec)" or "ｱｲｳ"
// parsed into key strokes, and the send that types a sequence.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_sender.h"
#include "platform/key_stroke.h"

namespace brellix {

struct ParsedSequence {
  bool ok = true;
  std::vector<KeyStroke> strokes;
  Reason error;  // why the sequence is malformed; empty when ok
};

// The largest repeat count of "{key count}".
inline constexpr std::size_t kMaxRepeatCount = 1000;

// Parses a UTF-8 key sequence into strokes:
//   any character       itself, Japanese included ("ｱ", "a", "A", "[")
//   ~                   Enter
//   + ^ %               Shift, Ctrl, Alt held for the next key or "(...)" group;
//                       in any order and combination ("%^+a", "+(ec)")
//   {NAME}              a named key; names in any letter case, aliases BS/BKSP,
//                       DEL, INS ("{BACKSPACE}", "{f12}")
//   {c}                 one character typed as itself, even a reserved one:
//                       "{+}" "{~}" "{(}" "{}}" "{{}" "{ }"
//   {NAME n} / {c n}    the key n times, n from 0 to kMaxRepeatCount
// The empty sequence and prefixes with no key after them give no strokes.
// A malformed sequence (invalid UTF-8, an unmatched brace or parenthesis, an
// unknown name, a bad count) is rejected whole, with a reason.
ParsedSequence ParseKeySequence(std::string_view sequence);

// Parses and types a key sequence; a malformed one types nothing and fails with
// the parser's reason. With no strokes to type the sender is not called.
SendResult SendKeys(KeySender& sender, const std::string& sequence);

}  // namespace brellix
