#pragma once
// Code translation and modifier state: finished codes to key sequences.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/morse_data.h"

namespace brellix {

// The two signs of a code, as UTF-8: the ton U+FF65 and the too U+002D.
inline constexpr std::string_view kTon = "\xEF\xBD\xA5";
inline constexpr std::string_view kToo = "-";

struct BuiltInCode {
  std::string_view code;
  std::string_view keySequence;
};

// The 49 built-in codes: letters, digits, 12 signs and Backspace.
std::span<const BuiltInCode> BuiltInCodes();

// Each call below hands the rebuilt status line to data.showStatus, when it is set.

// Returns the key sequence for a finished character code; consumes one-shot modifiers.
// In wabun mode the wabun table is looked up after the custom codes.
std::string TranslateCode(modMorse& data, const std::string& code);

// What ApplyControlCode returns when the user asks to switch sending on or off.
inline constexpr std::int16_t kSendingOnOffRequest = 1;

// Applies a finished control code; returns 1 for the sending on/off request, else 0.
std::int16_t ApplyControlCode(modMorse& data, const std::string& code);

// The kana of the code just before no longer stands before the caret (its send
// failed, or the user typed or clicked since): a mark keyed next joins nothing.
void ForgetKanaBefore(modMorse& data);

// Whether a finished character code does something though it types nothing:
// DO and SN, which switch the keying mode.
bool IsModeSwitchCode(std::string_view code);

// Whether ApplyControlCode acts on a finished control code.
bool IsControlCode(std::string_view code);

// International mode again, no kana before: at the start and end of keying.
// Rebuilds the status line when wabun mode was on.
void ResetKeyingMode(modMorse& data);

// The status line for the modifier state, e.g. "Shift Ctrl ", ending in "和文"
// while wabun mode is on.
Reason StatusLine(const ModifierState& state, bool wabun = false);

}  // namespace brellix
