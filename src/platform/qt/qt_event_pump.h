#pragma once
// The event pump of the Qt user interface.

#include "platform/event_pump.h"

namespace brellix {

class QtEventPump : public EventPump {
 public:
  // Processes the pending events; while a menu is dropped down it goes on
  // processing until the menu closes, so an open menu holds the caller.
  void PumpEvents() override;
};

}  // namespace brellix
