#pragma once
// Readies the desktop's key sources and typing for one keying run, where a
// desktop needs more than a connection made at start (input devices the user
// may read only after a permission change, a typing session the user consents to).

#include <string>

#include "platform/reason.h"

namespace brellix {

class KeyingPreparation {
 public:
  virtual ~KeyingPreparation() = default;
  // Readies the sampler and the sender for a keying run; the reason for the
  // user when keying cannot start, empty when it can.
  virtual Reason PrepareKeying() = 0;
  // The keying run that PrepareKeying readied has ended.
  virtual void KeyingEnded() = 0;
  // Readies the key sources alone, for the options dialog's interval test; the
  // reason for the user when they cannot be read, empty when they can.
  virtual Reason PrepareSampling() { return {}; }
};

}  // namespace brellix
