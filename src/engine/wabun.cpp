#include "engine/wabun.h"

#include <array>

namespace brellix {
namespace {

// The wabun table in the order of the rules (iroha order, then the marks and
// the signs). "･" is the ton, "-" the too. The kana are typed as hiragana, since
// the user types text; ヰ and ヱ are ゐ and ゑ.
constexpr std::array<WabunCode, 55> kWabunCodes{{
    {"･-", "い"},
    {"･-･-", "ろ"},
    {"-･･･", "は"},
    {"-･-･", "に"},
    {"-･･", "ほ"},
    {"･", "へ"},
    {"･･-･･", "と"},
    {"･･-･", "ち"},
    {"--･", "り"},
    {"････", "ぬ"},
    {"-･--･", "る"},
    {"･---", "を"},
    {"-･-", "わ"},
    {"･-･･", "か"},
    {"--", "よ"},
    {"-･", "た"},
    {"---", "れ"},
    {"---･", "そ"},
    {"･--･", "つ"},
    {"--･-", "ね"},
    {"･-･", "な"},
    {"･･･", "ら"},
    {"-", "む"},
    {"･･-", "う"},
    {"･-･･-", "ゐ"},
    {"･･--", "の"},
    {"･-･･･", "お"},
    {"･･･-", "く"},
    {"･--", "や"},
    {"-･･-", "ま"},
    {"-･--", "け"},
    {"--･･", "ふ"},
    {"----", "こ"},
    {"-･---", "え"},
    {"･-･--", "て"},
    {"--･--", "あ"},
    {"-･-･-", "さ"},
    {"-･-･･", "き"},
    {"-･･--", "ゆ"},
    {"-･･･-", "め"},
    {"･･-･-", "み"},
    {"--･-･", "し"},
    {"･--･･", "ゑ"},
    {"--･･-", "ひ"},
    {"-･･-･", "も"},
    {"･---･", "せ"},
    {"---･-", "す"},
    {"･-･-･", "ん"},
    // The voiced and semi-voiced marks; after a kana that takes them they join it.
    {"･･", kVoicedMark},
    {"･･--･", kSemiVoicedMark},
    {"･--･-", "ー"},
    // The comma of wabun (区切点).
    {"･-･-･-", "、"},
    // The paragraph (段落) starts a new line: Enter.
    {"･-･-･･", "~"},
    {"-･--･-", "（"},
    {"･-･･-･", "）"},
}};

struct JoinedForm {
  std::string_view kana;
  std::string_view mark;
  std::string_view joined;
};

constexpr std::array<JoinedForm, 26> kJoinedForms{{
    {"か", kVoicedMark, "が"}, {"き", kVoicedMark, "ぎ"}, {"く", kVoicedMark, "ぐ"},
    {"け", kVoicedMark, "げ"}, {"こ", kVoicedMark, "ご"}, {"さ", kVoicedMark, "ざ"},
    {"し", kVoicedMark, "じ"}, {"す", kVoicedMark, "ず"}, {"せ", kVoicedMark, "ぜ"},
    {"そ", kVoicedMark, "ぞ"}, {"た", kVoicedMark, "だ"}, {"ち", kVoicedMark, "ぢ"},
    {"つ", kVoicedMark, "づ"}, {"て", kVoicedMark, "で"}, {"と", kVoicedMark, "ど"},
    {"は", kVoicedMark, "ば"}, {"ひ", kVoicedMark, "び"}, {"ふ", kVoicedMark, "ぶ"},
    {"へ", kVoicedMark, "べ"}, {"ほ", kVoicedMark, "ぼ"}, {"う", kVoicedMark, "ゔ"},
    {"は", kSemiVoicedMark, "ぱ"}, {"ひ", kSemiVoicedMark, "ぴ"}, {"ふ", kSemiVoicedMark, "ぷ"},
    {"へ", kSemiVoicedMark, "ぺ"}, {"ほ", kSemiVoicedMark, "ぽ"},
}};

}  // namespace

std::span<const WabunCode> WabunCodes() { return kWabunCodes; }

std::string_view WabunKeySequence(std::string_view code) {
  for (const WabunCode& entry : kWabunCodes) {
    if (entry.code == code) return entry.keySequence;
  }
  return {};
}

std::string_view JoinedKana(std::string_view kana, std::string_view mark) {
  for (const JoinedForm& form : kJoinedForms) {
    if (form.kana == kana && form.mark == mark) return form.joined;
  }
  return {};
}

}  // namespace brellix
