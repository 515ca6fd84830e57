#pragma once
// Ctrl and Shift, each by its side, and the left button as the input devices
// themselves report them, and whether another key went down: the state is kept
// from each device's event stream, across every keyboard and pointer, so it
// holds whichever window (or none) has the focus.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_state.h"

#include "platform/reason.h"

namespace brellix {

// The environment variable whose colon-separated paths replace the scan of
// /dev/input (recorded event streams fed through FIFOs, or chosen devices).
inline constexpr const char* kInputDevicesVariable = "BRELLIX_INPUT_DEVICES";

class EvdevKeyState final : public KeyStateSampler {
 public:
  struct OpenResult {
    std::unique_ptr<EvdevKeyState> sampler;  // null when no device can be read
    Reason error;                              // why, for the user; empty on success
  };

  // Opens the devices named in BRELLIX_INPUT_DEVICES, or else every input
  // device under /dev/input.
  static OpenResult Open();
  // Opens exactly these paths; one that goes away is looked for again at each sample.
  static OpenResult OpenPaths(const std::vector<std::string>& paths);
  // Opens every event device in the folder and follows devices added later.
  static OpenResult OpenFolder(const std::string& folder);

  ~EvdevKeyState() override;
  EvdevKeyState(const EvdevKeyState&) = delete;
  EvdevKeyState& operator=(const EvdevKeyState&) = delete;

  // Reads what the devices have reported since the last sample, without blocking.
  KeySample Sample() override;
  // The next sample starts a run: it tells no edges from before it.
  void SamplingStopped() override;

 private:
  struct Impl;
  explicit EvdevKeyState(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The paths of a BRELLIX_INPUT_DEVICES value; empty parts are skipped.
std::vector<std::string> SplitDevicePaths(std::string_view value);

}  // namespace brellix
