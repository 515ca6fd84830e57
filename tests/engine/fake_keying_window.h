#pragma once
// A main window for the keying loop: its flag, its two captions and the icons it
// was asked to show; and every other facility of a run, faked.

#include <string>
#include <vector>

#include "engine/keying_loop.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_key_state.h"
#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_key_sender.h"
#include "platform/fake/recording_modal_boxes.h"
#include "platform/fake/recording_passing_messages.h"

namespace brellix::test {

class FakeKeyingWindow : public KeyingWindow {
 public:
  bool Running() const override { return running; }
  void SetRunning(bool value) override { running = value; }
  std::string CodeCaption() const override { return code; }
  void SetCodeCaption(const std::string& caption) override { code = caption; }
  std::string KeyCaption() const override { return key; }
  void SetKeyCaption(const std::string& caption) override { key = caption; }
  void UpdateStateIcon(bool enabled) override { icons.push_back(enabled); }

  bool running = false;
  std::string code;
  std::string key;
  std::vector<bool> icons;
};

// The facilities of one run of the loop, each a fake that records or is scripted;
// the clock is the pause too.
struct FakedKeyingFacilities {
  KeyingFacilities Io() { return {sampler, clock, clock, pump, sender, boxes, messages}; }

  ScriptedKeyStateSampler sampler;
  FakeClock clock;
  RecordingEventPump pump;
  RecordingKeySender sender;
  RecordingModalBoxes boxes;
  RecordingPassingMessages messages;
};

}  // namespace brellix::test
