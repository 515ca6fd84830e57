#pragma once
// The key-sequence notation: text such as "+a", "{BACKSPACE}", "%^+(ec)" or "ｱｲｳ"
// parsed into key strokes, and the send that types a sequence.

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_sender.h"
#include "platform/key_stroke.h"

namespace brellix {

struct ParsedSequence {
  bool ok = true;
  std::vector<KeyStroke> strokes;
  std::string error;  // why the sequence is malformed; empty when ok
};

// Parses a UTF-8 key sequence. A malformed one is rejected whole, with a reason.
ParsedSequence ParseKeySequence(std::string_view sequence);

// Parses and types a key sequence; a malformed one types nothing and fails.
SendResult SendKeys(KeySender& sender, const std::string& sequence);

}  // namespace brellix
