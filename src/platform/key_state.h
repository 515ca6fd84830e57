#pragma once
// The global state of the three key sources, read by polling.

namespace brellix {

// One reading of the three sources, taken in the order Ctrl, Shift, left button.
struct KeySample {
  bool ctrl = false;        // either Ctrl key is down
  bool shift = false;       // either Shift key is down
  bool leftButton = false;  // the left mouse button is down
  // Another key of the keyboard (neither Shift nor Ctrl, nor a key without
  // symbols) went down since the previous reading: the user is typing.
  bool otherKey = false;
  // Whether any of the three sources is down.
  bool AnySourceDown() const { return ctrl || shift || leftButton; }
  friend bool operator==(const KeySample&, const KeySample&) = default;
};

class KeyStateSampler {
 public:
  virtual ~KeyStateSampler() = default;
  // Reads whether Ctrl, Shift and the left button are down now, desktop-wide.
  virtual KeySample Sample() = 0;
  // The loop that sampled has ended: the sources need not be watched until the next sample.
  virtual void SamplingStopped() {}
  // The program has just typed keys of its own: none that went down so far is another key of the user's.
  virtual void SenderTyped() {}
};

}  // namespace brellix
