#include "engine/translation.h"

#include <array>

namespace brellix {
namespace {

// Letters and digits of International Morse code, then the further signs and
// Backspace. "･" is the ton, "-" the too. Codes are compared exactly, so the
// order of the entries does not matter; all codes are distinct.
constexpr std::array<BuiltInCode, 49> kBuiltInCodes{{
    {"･-", "a"},
    {"-･･･", "b"},
    {"-･-･", "c"},
    {"-･･", "d"},
    {"･", "e"},
    {"･･-･", "f"},
    {"--･", "g"},
    {"････", "h"},
    {"･･", "i"},
    {"･---", "j"},
    {"-･-", "k"},
    {"･-･･", "l"},
    {"--", "m"},
    {"-･", "n"},
    {"---", "o"},
    {"･--･", "p"},
    {"--･-", "q"},
    {"･-･", "r"},
    {"･･･", "s"},
    {"-", "t"},
    {"･･-", "u"},
    {"･･･-", "v"},
    {"･--", "w"},
    {"-･･-", "x"},
    {"-･--", "y"},
    {"--･･", "z"},
    {"･----", "1"},
    {"･･---", "2"},
    {"･･･--", "3"},
    {"････-", "4"},
    {"･････", "5"},
    {"-････", "6"},
    {"--･･･", "7"},
    {"---･･", "8"},
    {"----･", "9"},
    {"-----", "0"},
    // "+", "(" and ")" are reserved by the key-sequence notation, so they go braced.
    {"･-･-･", "{+}"},
    {"-････-", "-"},
    {"-･･-･", "/"},
    {"-･･･-", "="},
    {"-･--･", "{(}"},
    {"-･--･-", "{)}"},
    // The apostrophe's code types the semicolon; there is no apostrophe.
    {"･----･", ";"},
    {"･-･･-･", "\""},
    {"--･･--", ","},
    {"･-･-･-", "."},
    {"---･･･", ":"},
    {"･･--･･", "?"},
    // Eight tons, the error sign, rub out the last character.
    {"････････", "{BACKSPACE}"},
}};

// Control codes keyed on a source whose role is Extended.
constexpr std::string_view kAltCode = "･-";
constexpr std::string_view kCtrlCode = "-･-･";
constexpr std::string_view kSendingOnOffCode = "･";
constexpr std::string_view kShiftLockCode = "･-･･";
constexpr std::string_view kShiftCode = "･･･";

// Prefixes of the key-sequence notation for the held modifiers.
constexpr std::string_view kShiftPrefix = "+";
constexpr std::string_view kCtrlPrefix = "^";
constexpr std::string_view kAltPrefix = "%";

void ShowStatus(const modMorse& data) {
  if (data.showStatus) data.showStatus(StatusLine(data.modifiers));
}

void ConsumeOneShotModifiers(ModifierState& state) {
  state.ShiftOnce = false;
  state.CtrlOnce = false;
  state.AltOnce = false;
}

std::string_view BuiltInKeySequence(std::string_view code) {
  for (const BuiltInCode& entry : kBuiltInCodes) {
    if (entry.code == code) return entry.keySequence;
  }
  return {};
}

}  // namespace

std::span<const BuiltInCode> BuiltInCodes() { return kBuiltInCodes; }

std::string StatusLine(const ModifierState& state) {
  std::string line;
  if (state.ShiftLock || state.ShiftOnce) line += "Shift ";
  if (state.CtrlOnce) line += "Ctrl ";
  if (state.AltOnce) line += "Alt ";
  return line;
}

std::string TranslateCode(modMorse& data, const std::string& code) {
  ModifierState& state = data.modifiers;
  if (state.ShiftLock) state.ShiftOnce = true;

  // The lowest matching custom entry wins and is sent as stored: it uses up
  // the armed modifiers without applying them.
  const CustomCodeTable& custom = data.customCodes;
  for (std::size_t i = 0; i < custom.CustomCodes.size(); ++i) {
    if (custom.CustomCodes[i] == code) {
      ConsumeOneShotModifiers(state);
      ShowStatus(data);
      return i < custom.CustomTexts.size() ? custom.CustomTexts[i] : std::string();
    }
  }

  // Each prefix goes in front of what is there so far: Alt, Ctrl, Shift, key.
  std::string sequence(BuiltInKeySequence(code));
  if (state.ShiftOnce) sequence.insert(0, kShiftPrefix);
  if (state.CtrlOnce) sequence.insert(0, kCtrlPrefix);
  if (state.AltOnce) sequence.insert(0, kAltPrefix);

  ConsumeOneShotModifiers(state);
  ShowStatus(data);
  return sequence;
}

std::int16_t ApplyControlCode(modMorse& data, const std::string& code) {
  ModifierState& state = data.modifiers;
  std::int16_t result = 0;
  if (code == kAltCode) {
    state.AltOnce = true;
  } else if (code == kCtrlCode) {
    state.CtrlOnce = true;
  } else if (code == kSendingOnOffCode) {
    result = kSendingOnOffRequest;
  } else if (code == kShiftLockCode) {
    state.ShiftLock = !state.ShiftLock;
  } else if (code == kShiftCode) {
    state.ShiftOnce = true;
  }
  ShowStatus(data);
  return result;
}

}  // namespace brellix
