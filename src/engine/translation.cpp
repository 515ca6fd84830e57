#include "engine/translation.h"

#include <array>
#include <utility>

#include "engine/wabun.h"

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

// A mark that joins the kana before it rubs that kana out and types the joined one.
constexpr std::string_view kRubOut = "{BACKSPACE}";

// The last piece of the status line while wabun mode is on.

void ShowStatus(const modMorse& data) {
  if (data.showStatus) data.showStatus(StatusLine(data.modifiers, data.mode.wabun));
}

// Each prefix goes in front of what is there so far: Alt, Ctrl, Shift, key.
std::string Prefixed(std::string_view key, bool shift, bool ctrl, bool alt) {
  std::string sequence(key);
  if (shift) sequence.insert(0, kShiftPrefix);
  if (ctrl) sequence.insert(0, kCtrlPrefix);
  if (alt) sequence.insert(0, kAltPrefix);
  return sequence;
}

// DO enters wabun mode and SN leaves it; true when the code is one of them.
bool SwitchKeyingMode(KeyingMode& mode, std::string_view code) {
  if (!IsModeSwitchCode(code)) return false;
  mode.wabun = code == kWabunEnterCode;
  return true;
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

Reason StatusLine(const ModifierState& state, bool wabun) {
  std::string line;
  if (state.ShiftLock || state.ShiftOnce) line += "Shift ";
  if (state.CtrlOnce) line += "Ctrl ";
  if (state.AltOnce) line += "Alt ";
  // %1 the modifiers, then the name of the mode.
  if (wabun) return BRELLIX_REASON("brellix::Reason", "%1和文").With(line);
  return line;
}

std::string TranslateCode(modMorse& data, const std::string& code) {
  ModifierState& state = data.modifiers;
  // Kana take the Shift the user armed, not the lock's.
  const bool shiftArmed = state.ShiftOnce;
  if (state.ShiftLock) state.ShiftOnce = true;
  // A mark joins only the kana of the code just before.
  const std::string kanaBefore = std::exchange(data.mode.kanaBefore, std::string());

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

  // In wabun mode its table comes next; the codes it does not hold (the digits,
  // the error sign, a few signs) fall through to the built-in table.
  const std::string_view kana = data.mode.wabun ? WabunKeySequence(code) : std::string_view();
  std::string sequence;
  if (!kana.empty() && (shiftArmed || state.CtrlOnce || state.AltOnce)) {
    // With a modifier the kana is a key for the application, not text a mark may join.
    sequence = Prefixed(kana, shiftArmed, state.CtrlOnce, state.AltOnce);
  } else if (!kana.empty()) {
    const std::string_view joined = JoinedKana(kanaBefore, kana);
    sequence = joined.empty() ? std::string(kana) : std::string(kRubOut) + std::string(joined);
    data.mode.kanaBefore = joined.empty() ? kana : joined;
  } else {
    // DO and SN are in neither table: they switch the mode and type what an unknown code types.
    SwitchKeyingMode(data.mode, code);
    sequence = Prefixed(BuiltInKeySequence(code), state.ShiftOnce, state.CtrlOnce, state.AltOnce);
  }

  ConsumeOneShotModifiers(state);
  ShowStatus(data);
  return sequence;
}

std::int16_t ApplyControlCode(modMorse& data, const std::string& code) {
  ModifierState& state = data.modifiers;
  ForgetKanaBefore(data);
  std::int16_t result = 0;
  if (SwitchKeyingMode(data.mode, code)) {
    // DO and SN are none of the five control codes below.
  } else if (code == kAltCode) {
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

void ForgetKanaBefore(modMorse& data) { data.mode.kanaBefore.clear(); }

bool IsModeSwitchCode(std::string_view code) { return code == kWabunEnterCode || code == kWabunLeaveCode; }

bool IsControlCode(std::string_view code) {
  return IsModeSwitchCode(code) || code == kAltCode || code == kCtrlCode || code == kSendingOnOffCode ||
         code == kShiftLockCode || code == kShiftCode;
}

void ResetKeyingMode(modMorse& data) {
  const bool wasWabun = data.mode.wabun;
  data.mode = KeyingMode{};
  if (wasWabun) ShowStatus(data);
}

}  // namespace brellix
