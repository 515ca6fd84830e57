#pragma once
// Japanese Morse (wabun): the kana table of the radio station operating rules,
// the two signs that switch into it and out of it, and how a voiced or
// semi-voiced mark joins the kana before it.

#include <span>
#include <string_view>

#include "engine/translation.h"

namespace brellix {

// A code and the key sequence it types, as in the built-in table.
using WabunCode = BuiltInCode;

// The 55 codes of the wabun table: 48 kana (typed as hiragana), the voiced and
// the semi-voiced mark, the long-vowel mark, the comma, the paragraph and the two brackets.
std::span<const WabunCode> WabunCodes();

// The key sequence of a wabun code; empty when the wabun table does not hold it.
std::string_view WabunKeySequence(std::string_view code);

// The two marks as the table types them when they join nothing.
inline constexpr std::string_view kVoicedMark = "゛";
inline constexpr std::string_view kSemiVoicedMark = "゜";

// The voiced or semi-voiced form of a kana followed by a mark ("か" and "゛"
// give "が", "は" and "゜" give "ぱ"); empty when the kana does not take the mark.
std::string_view JoinedKana(std::string_view kana, std::string_view mark);

// DO ("-･･---", ホレ) enters wabun mode; SN ("･･･-･", ラタ) returns to international Morse.
inline constexpr std::string_view kWabunEnterCode = "-･･---";
inline constexpr std::string_view kWabunLeaveCode = "･･･-･";

}  // namespace brellix
