#pragma once
// The global state of the three key sources, read by polling; where the sampler
// reads the input events themselves, also how the sources got there since the
// previous reading, each change with its own time.

#include <array>
#include <cstddef>
#include <cstdint>

namespace brellix {

// The sources a sampler reads: the three of the keying roles (Ctrl and Shift of
// either side), and the four keys by side. A sampler that tells the sides apart
// reports the Ctrl and Shift keys by side alone (LeftCtrl, RightCtrl, LeftShift,
// RightShift), and either side's state follows from them; one that cannot
// reports Ctrl and Shift, and the sides stay up.
enum class SampledSource : std::uint8_t { Ctrl, Shift, LeftButton, LeftCtrl, RightCtrl, LeftShift, RightShift };
inline constexpr std::size_t kSampledSourceCount = 7;

// One source went down or up, this many milliseconds before the sample that tells it.
struct SourceEdge {
  SampledSource source = SampledSource::Ctrl;
  bool down = false;
  std::uint32_t ageMs = 0;
  friend bool operator==(const SourceEdge&, const SourceEdge&) = default;
};

// The edges one sample tells, oldest first. A sampler that polls the state
// (a query, GetAsyncKeyState) leaves it untimed and empty; one that reads
// events marks it timed, and then it holds every edge since the previous
// sample, however short the press (up to kMostEdges; the rest are left to the
// state the sample reads).
class SourceEdges {
 public:
  static constexpr std::size_t kMostEdges = 64;

  // Whether the sampler reads events with their times, so these are all the edges there were.
  bool timed() const { return timed_; }
  void SetTimed() { timed_ = true; }
  // Appends an edge; one past kMostEdges is dropped.
  void Add(const SourceEdge& edge) {
    if (size_ < kMostEdges) edges_[size_++] = edge;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const SourceEdge* begin() const { return edges_.data(); }
  const SourceEdge* end() const { return edges_.data() + size_; }
  const SourceEdge& operator[](std::size_t i) const { return edges_[i]; }
  friend bool operator==(const SourceEdges& a, const SourceEdges& b) {
    if (a.timed_ != b.timed_ || a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (!(a.edges_[i] == b.edges_[i])) return false;
    }
    return true;
  }

 private:
  std::array<SourceEdge, kMostEdges> edges_{};
  std::size_t size_ = 0;
  bool timed_ = false;
};

// One reading of the sources, taken in the order Ctrl, Shift, left button.
struct KeySample {
  bool ctrl = false;        // either Ctrl key is down
  bool shift = false;       // either Shift key is down
  bool leftButton = false;  // the left mouse button is down
  // Another key of the keyboard (neither Shift nor Ctrl, nor a key without
  // symbols) went down since the previous reading: the user is typing.
  bool otherKey = false;
  // How the three sources came to read as they do, where the sampler knows.
  SourceEdges edges{};
  // The keys by side, where the sampler tells them apart; then `ctrl` is
  // leftCtrl || rightCtrl and `shift` leftShift || rightShift.
  bool leftCtrl = false;
  bool rightCtrl = false;
  bool leftShift = false;
  bool rightShift = false;
  // Whether any of the three sources is down.
  bool AnySourceDown() const { return ctrl || shift || leftButton; }
  // Whether the source reads as down.
  bool Down(SampledSource source) const {
    switch (source) {
      case SampledSource::Ctrl: return ctrl;
      case SampledSource::Shift: return shift;
      case SampledSource::LeftButton: return leftButton;
      case SampledSource::LeftCtrl: return leftCtrl;
      case SampledSource::RightCtrl: return rightCtrl;
      case SampledSource::LeftShift: return leftShift;
      case SampledSource::RightShift: return rightShift;
    }
    return false;
  }
  // Sets the source's reading; a side's sets either side's state from both sides.
  void SetDown(SampledSource source, bool down) {
    switch (source) {
      case SampledSource::Ctrl: ctrl = down; return;
      case SampledSource::Shift: shift = down; return;
      case SampledSource::LeftButton: leftButton = down; return;
      case SampledSource::LeftCtrl: leftCtrl = down; break;
      case SampledSource::RightCtrl: rightCtrl = down; break;
      case SampledSource::LeftShift: leftShift = down; break;
      case SampledSource::RightShift: rightShift = down; break;
    }
    ctrl = leftCtrl || rightCtrl;
    shift = leftShift || rightShift;
  }
  // Two samples are alike when they read the same state; the edges, the way
  // there, are compared on their own.
  friend bool operator==(const KeySample& a, const KeySample& b) {
    return a.ctrl == b.ctrl && a.shift == b.shift && a.leftButton == b.leftButton && a.leftCtrl == b.leftCtrl &&
           a.rightCtrl == b.rightCtrl && a.leftShift == b.leftShift && a.rightShift == b.rightShift &&
           a.otherKey == b.otherKey;
  }
};

class KeyStateSampler {
 public:
  virtual ~KeyStateSampler() = default;
  // Reads whether Ctrl, Shift and the left button are down now, desktop-wide,
  // and, where it reads events, their edges since the previous sample.
  virtual KeySample Sample() = 0;
  // The loop that sampled has ended: the sources need not be watched until the next sample.
  virtual void SamplingStopped() {}
  // The program has just typed keys of its own: none that went down so far is
  // another key of the user's, and the edges its own keys made are no press.
  virtual void SenderTyped() {}
};

}  // namespace brellix
