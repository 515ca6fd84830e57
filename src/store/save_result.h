#pragma once
// The outcome of writing one of the program's files.

#include "platform/reason.h"

namespace brellix {

struct SaveResult {
  bool ok = true;
  Reason reason;  // why it failed, for a message box; empty on success
};

// A failed save of either settings file, and why.
inline SaveResult SettingsNotSaved(Reason why) {
  return {false, BRELLIX_REASON("brellix::Reason", "設定を保存できませんでした。\n%1").With(std::move(why))};
}

}  // namespace brellix
