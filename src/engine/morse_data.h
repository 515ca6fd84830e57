#pragma once
// The program-wide data: settings, custom code table and modifier state.
// One instance lives for the whole run; the windows and the keying loop share it.

#include <functional>
#include <string>

#include "store/custom_codes.h"
#include "store/extra_settings.h"
#include "store/settings.h"

namespace brellix {

// Armed modifiers; all false at program start, never reset by stopping keying.
struct ModifierState {
  bool ShiftOnce = false;
  bool ShiftLock = false;
  bool CtrlOnce = false;
  bool AltOnce = false;
  friend bool operator==(const ModifierState&, const ModifierState&) = default;
};

// The code table in use: international Morse, or wabun between DO and SN. Keying
// always starts and ends in international mode.
struct KeyingMode {
  bool wabun = false;
  // What the last finished code typed from the wabun table, without modifiers;
  // a voiced or semi-voiced mark keyed next may join it. Empty after anything else.
  std::string kanaBefore;
};

struct modMorse {
  Settings settings;
  ExtraSettings extras;  // the settings beyond the settings file, in a file of their own
  CustomCodeTable customCodes = CustomCodeTable::Blank();
  ModifierState modifiers;
  KeyingMode mode;
  // Receives the rebuilt status line after every translation or control code.
  std::function<void(const Reason&)> showStatus;
};

}  // namespace brellix
