#pragma once
// The outcome of writing one of the program's files.

#include <string>

namespace brellix {

struct SaveResult {
  bool ok = true;
  std::string reason;  // short Japanese text a message box can show; empty on success
};

}  // namespace brellix
