#include "engine/keying_modes.h"

#include <algorithm>
#include <array>

#include "engine/translation.h"

namespace brellix {
namespace {

// A paddle's ton is one unit of tone, its too three; each is followed by one unit of space.
constexpr std::uint32_t kTonUnits = 1;
constexpr std::uint32_t kTooUnits = 3;
constexpr std::uint32_t kElementSpaceUnits = 1;
// The letter ends three units after the last tone: two after its element space.
constexpr std::uint32_t kLetterGapAfterSpaceUnits = 2;
constexpr std::uint32_t kMsPerUnitAtOneWpm = 1200;

// The key of a switch, and whether it is a side of it: Ctrl and Shift hold both their sides.
enum class Key : std::uint8_t { None, Click, Ctrl, Shift };
Key KeyOf(KeySwitch key) {
  switch (key) {
    case KeySwitch::Unused: return Key::None;
    case KeySwitch::Click: return Key::Click;
    case KeySwitch::Ctrl:
    case KeySwitch::LeftCtrl:
    case KeySwitch::RightCtrl: return Key::Ctrl;
    case KeySwitch::Shift:
    case KeySwitch::LeftShift:
    case KeySwitch::RightShift: return Key::Shift;
  }
  return Key::None;
}
bool IsWholeKey(KeySwitch key) {
  return key == KeySwitch::Click || key == KeySwitch::Ctrl || key == KeySwitch::Shift;
}

// Two switches share a key when they are the same, or one is a whole key and the other one of its sides.
bool Overlap(KeySwitch a, KeySwitch b) {
  if (a == KeySwitch::Unused || b == KeySwitch::Unused || KeyOf(a) != KeyOf(b)) return false;
  return a == b || IsWholeKey(a) || IsWholeKey(b);
}

// The switches that play a part in the mode.
std::array<KeySwitch, 3> SwitchesOf(const StyleSettings& mode) {
  if (!SwitchesKey(mode)) return {mode.end, KeySwitch::Unused, KeySwitch::Unused};
  return {mode.end, mode.ton, mode.too};
}

bool Takes(const StyleSettings& mode, KeySwitch side) {
  const std::array<KeySwitch, 3> switches = SwitchesOf(mode);
  return std::any_of(switches.begin(), switches.end(), [side](KeySwitch s) { return s != KeySwitch::Unused && Overlap(s, side); });
}

// A key with two sides: down on a side no switch takes.
bool FreeSidesDown(bool either, bool left, bool right, KeySwitch whole, KeySwitch leftSide, KeySwitch rightSide,
                   const StyleSettings& mode) {
  const std::array<KeySwitch, 3> switches = SwitchesOf(mode);
  if (std::find(switches.begin(), switches.end(), whole) != switches.end()) return false;
  const bool leftTaken = Takes(mode, leftSide);
  const bool rightTaken = Takes(mode, rightSide);
  if (!leftTaken && !rightTaken) return either;
  // A sampler that cannot tell the sides leaves them up; the key is then the role's.
  if (!left && !right) return either;
  return (left && !leftTaken) || (right && !rightTaken);
}

}  // namespace

StyleSettings Normalised(StyleSettings mode) {
  if (Overlap(mode.ton, mode.end)) mode.ton = KeySwitch::Unused;
  if (Overlap(mode.too, mode.end) || Overlap(mode.too, mode.ton)) mode.too = KeySwitch::Unused;
  mode.paddleSpeed = std::clamp(mode.paddleSpeed, kMinPaddleSpeed, kMaxPaddleSpeed);
  return mode;
}

StyleSettings StyleSettingsOf(const ExtraSettings& extras) {
  return Normalised({extras.Style, extras.TonSwitch, extras.TooSwitch, extras.EndSwitch, extras.PaddleSpeed});
}

bool UsesSwitches(const StyleSettings& mode) { return SwitchesKey(mode) || mode.end != KeySwitch::Unused; }

std::optional<SampledSource> SourceOf(KeySwitch key) {
  switch (key) {
    case KeySwitch::Unused: return std::nullopt;
    case KeySwitch::Click: return SampledSource::LeftButton;
    case KeySwitch::Ctrl: return SampledSource::Ctrl;
    case KeySwitch::Shift: return SampledSource::Shift;
    case KeySwitch::LeftCtrl: return SampledSource::LeftCtrl;
    case KeySwitch::RightCtrl: return SampledSource::RightCtrl;
    case KeySwitch::LeftShift: return SampledSource::LeftShift;
    case KeySwitch::RightShift: return SampledSource::RightShift;
  }
  return std::nullopt;
}

bool SwitchDown(const KeySample& sample, KeySwitch key) {
  const std::optional<SampledSource> source = SourceOf(key);
  return source && sample.Down(*source);
}

bool IsModifierSwitch(KeySwitch key) { return KeyOf(key) == Key::Ctrl || KeyOf(key) == Key::Shift; }

bool FreeSourceDown(const KeySample& sample, KeySource source, const StyleSettings& mode) {
  switch (source) {
    case KeySource::Click: return sample.leftButton && !Takes(mode, KeySwitch::Click);
    case KeySource::Ctrl:
      return FreeSidesDown(sample.ctrl, sample.leftCtrl, sample.rightCtrl, KeySwitch::Ctrl, KeySwitch::LeftCtrl,
                           KeySwitch::RightCtrl, mode);
    case KeySource::Shift:
      return FreeSidesDown(sample.shift, sample.leftShift, sample.rightShift, KeySwitch::Shift, KeySwitch::LeftShift,
                           KeySwitch::RightShift, mode);
  }
  return false;
}

std::uint32_t PaddleMs(std::uint16_t speed, std::uint32_t units) {
  const std::uint32_t wpm = std::max<std::uint32_t>(speed, 1);
  return (units * kMsPerUnitAtOneWpm + wpm / 2) / wpm;
}

std::uint32_t PauseUntilBoundary(const SwitchKeyer& keyer, StepClock& clock, std::uint32_t pause) {
  const std::optional<std::uint32_t> boundary = keyer.NextBoundary();
  if (!boundary) return pause;
  const std::uint32_t now = clock.Fresh();
  return TickBefore(now, *boundary) ? std::min(pause, *boundary - now) : 0;
}

std::uint32_t LaterDecision(std::uint32_t mark, const SwitchKeyer& keyer) {
  const std::optional<std::uint32_t> boundary = keyer.LastBoundary();
  return boundary && TickBefore(mark, *boundary) ? *boundary : mark;
}

SwitchKeyer::SwitchKeyer(const StyleSettings& mode) : mode_(Normalised(mode)) {}

void SwitchKeyer::Judge(const KeySample& state, std::uint32_t at, SwitchEvents& events) {
  for (std::optional<std::uint32_t> b = NextBoundary(); b && TickBefore(*b, at); b = NextBoundary()) {
    PlayBoundary(*b, events);
  }
  const bool end = SwitchDown(state, mode_.end);
  if (end && !endDown_) events.EndPressed();
  endDown_ = end;
  const bool ton = SwitchesKey(mode_) && SwitchDown(state, mode_.ton);
  const bool too = SwitchesKey(mode_) && SwitchDown(state, mode_.too);
  if (IsPaddle(mode_)) {
    JudgePaddle(ton, too, at, events);
  } else {
    JudgeTwoSwitches(ton, too, events);
  }
  if (const std::optional<std::uint32_t> b = NextBoundary(); b && *b == at) PlayBoundary(at, events);
}

void SwitchKeyer::JudgeTwoSwitches(bool ton, bool too, SwitchEvents& events) {
  const bool wasHeld = tonDown_ || tooDown_;
  // The sign comes with the press, so a long press cannot be misread; both at once: the ton first.
  if (ton && !tonDown_) events.SignBegins(kTon);
  if (too && !tooDown_) events.SignBegins(kToo);
  tonDown_ = ton;
  tooDown_ = too;
  if (!wasHeld && (ton || too)) events.ToneBegins();
  if (wasHeld && !ton && !too) events.ToneEnds();
}

void SwitchKeyer::JudgePaddle(bool ton, bool too, std::uint32_t at, SwitchEvents& events) {
  const bool tonPressed = ton && !tonDown_;
  const bool tooPressed = too && !tooDown_;
  tonDown_ = ton;
  tooDown_ = too;
  if (phase_ == Phase::Idle) {
    // The side pressed first starts; both at once: the ton.
    if (ton || too) {
      origin_ = at;
      units_ = 0;
      StartElement(tonPressed || (ton && !tooPressed), events);
    }
    return;
  }
  // The paddle's memory: a side pressed during an element or its space is sent next.
  tonMemory_ = tonMemory_ || tonPressed;
  tooMemory_ = tooMemory_ || tooPressed;
  squeezed_ = squeezed_ || (ton && too);
}

void SwitchKeyer::PlayBoundary(std::uint32_t at, SwitchEvents& events) {
  lastBoundary_ = at;
  switch (phase_) {
    case Phase::Tone:
      phase_ = Phase::Space;
      units_ += kElementSpaceUnits;
      events.ToneEnds();
      return;
    case Phase::Space:
      if (const std::optional<bool> next = NextIsTon()) {
        StartElement(*next, events);
      } else {
        phase_ = Phase::Idle;
        letterEnd_ = At(units_ + kLetterGapAfterSpaceUnits);
        letterEndPlayed_ = false;
      }
      return;
    case Phase::Idle:
      letterEndPlayed_ = true;
      return;
  }
}

std::optional<bool> SwitchKeyer::NextIsTon() {
  const bool opposite = !elementIsTon_;
  bool& oppositeMemory = elementIsTon_ ? tooMemory_ : tonMemory_;
  bool& sameMemory = elementIsTon_ ? tonMemory_ : tooMemory_;
  // What was pressed during the element comes first, the opposite side before the same.
  if (oppositeMemory) {
    oppositeMemory = false;
    return opposite;
  }
  if (sameMemory) {
    sameMemory = false;
    return elementIsTon_;
  }
  if (tonDown_ && tooDown_) return opposite;  // a squeeze alternates
  if (tonDown_) return true;
  if (tooDown_) return false;
  // Iambic B: a squeeze let go during the element adds the opposite one.
  if (mode_.style == KeyingStyle::IambicB && squeezed_) return opposite;
  return std::nullopt;
}

void SwitchKeyer::StartElement(bool ton, SwitchEvents& events) {
  elementIsTon_ = ton;
  phase_ = Phase::Tone;
  units_ += ton ? kTonUnits : kTooUnits;
  squeezed_ = tonDown_ && tooDown_;
  // Told while the letter's end is still known: a press that comes after it begins a new letter.
  events.SignBegins(ton ? kTon : kToo);
  letterEnd_.reset();
  letterEndPlayed_ = true;
  events.ToneBegins();
}

bool SwitchKeyer::Busy() const {
  if (IsPaddle(mode_)) return phase_ != Phase::Idle;
  return tonDown_ || tooDown_;
}

std::optional<std::uint32_t> SwitchKeyer::NextBoundary() const {
  if (phase_ != Phase::Idle) return At(units_);
  if (!letterEndPlayed_) return letterEnd_;
  return std::nullopt;
}

bool SwitchKeyer::EndsLetter(std::uint32_t at, std::uint32_t silence, const SignClassifier& classifier) const {
  if (!IsPaddle(mode_)) return classifier.EndsCode(silence);
  return !letterEnd_ || !TickBefore(at, *letterEnd_);
}

}  // namespace brellix
