#pragma once
// How presses of the sources become signs in the keying mode chosen, for the
// keying loop and the interval test alike. By length, a press's length makes
// its sign (the sign classifier judges it); with two switches, the switch
// pressed makes it, whatever the length; on a paddle, the sides held make
// elements timed at the paddle's speed. The end switch ends the letter in any
// mode. A side of Ctrl or Shift that a switch takes keys for the switch alone:
// the roles of the options dialog keep the rest.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/sign_classifier.h"
#include "engine/timed_edges.h"
#include "platform/key_state.h"
#include "store/extra_settings.h"
#include "store/settings.h"

namespace brellix {

// The mode and its switches, as brellix.ini gives them.
struct StyleSettings {
  KeyingStyle style = KeyingStyle::ByLength;
  KeySwitch ton = KeySwitch::LeftCtrl;
  KeySwitch too = KeySwitch::RightCtrl;
  KeySwitch end = KeySwitch::Unused;
  std::uint16_t paddleSpeed = kDefaultPaddleSpeed;
  friend bool operator==(const StyleSettings&, const StyleSettings&) = default;
};

// The mode the extra settings choose. A switch that shares a key with one
// before it (the end switch first, then the ton switch) is left unused, so a
// key never plays two parts; the speed is kept within its limits.
StyleSettings StyleSettingsOf(const ExtraSettings& extras);
// The same for a mode given as it is (the options dialog's, a test's).
StyleSettings Normalised(StyleSettings mode);

// Whether the ton and too switches key the Input role (every mode but by length).
inline bool SwitchesKey(const StyleSettings& mode) { return mode.style != KeyingStyle::ByLength; }
inline bool IsPaddle(const StyleSettings& mode) {
  return mode.style == KeyingStyle::IambicA || mode.style == KeyingStyle::IambicB;
}
// Whether any switch plays a part: by length only the end switch does.
bool UsesSwitches(const StyleSettings& mode);

// The sample's source that a switch reads; none for Unused.
std::optional<SampledSource> SourceOf(KeySwitch key);
// Whether the switch reads as down in the sample (never for Unused).
bool SwitchDown(const KeySample& sample, KeySwitch key);
// Whether the switch is a Ctrl or Shift key, whose bare press the sender masks.
bool IsModifierSwitch(KeySwitch key);

// Whether the source of the options dialog reads as down on a side that no
// switch of the mode takes; with no switch, just whether it is down. A
// sampler that cannot tell the sides apart leaves the whole key to the role
// unless a switch takes either side.
bool FreeSourceDown(const KeySample& sample, KeySource source, const StyleSettings& mode);

// A paddle's length of `units` units from the start of its timing, in ms,
// rounded: a unit is 1200 / speed ms, and the rounding never accumulates.
std::uint32_t PaddleMs(std::uint16_t speed, std::uint32_t units);

// What the switches did, told as it happened, on the caller's clock.
class SwitchEvents {
 public:
  virtual ~SwitchEvents() = default;
  // A sign of the Input role: a press of the ton or too switch, or a paddle element, begins.
  virtual void SignBegins(std::string_view sign) = 0;
  // The tone of the switches starts: a switch goes down, or an element's tone begins.
  virtual void ToneBegins() = 0;
  // It stops: every switch is up again, or the element's tone is over.
  virtual void ToneEnds() = 0;
  // The end switch went down.
  virtual void EndPressed() = 0;
};

// The switches of one run: the two switches' presses and the paddle's
// elements, judged state by state. The paddle's timing runs on the times it is
// given: each element boundary is played at its own time by a call at that
// time (NextBoundary tells when), so the elements keep their lengths however
// late a pass wakes.
class SwitchKeyer {
 public:
  explicit SwitchKeyer(const StyleSettings& mode = {});

  // The sources read `state` from `at` on. Boundaries before `at` not yet
  // played are played first on the state before, then the state is taken,
  // then a boundary at `at` is played on it.
  void Judge(const KeySample& state, std::uint32_t at, SwitchEvents& events);
  // A ton or too switch is held, or the paddle is sending an element or its space.
  bool Busy() const;
  // When the paddle's timing next needs a judgement: the end of an element's
  // tone or space, or of the letter gap; none while nothing is timed.
  std::optional<std::uint32_t> NextBoundary() const;
  // The last boundary played: an edge told later counts from it.
  std::optional<std::uint32_t> LastBoundary() const { return lastBoundary_; }
  // Whether the letter has ended at `at`, `silence` ms after the switches were
  // last busy: two switches by the classifier's gap; a paddle three units
  // after the last element's tone (two after its space), or when it has sent
  // nothing yet.
  bool EndsLetter(std::uint32_t at, std::uint32_t silence, const SignClassifier& classifier) const;

 private:
  enum class Phase : std::uint8_t { Idle, Tone, Space };
  void JudgeTwoSwitches(bool ton, bool too, SwitchEvents& events);
  void JudgePaddle(bool ton, bool too, std::uint32_t at, SwitchEvents& events);
  void PlayBoundary(std::uint32_t at, SwitchEvents& events);
  // The element after this one's space: none when the paddle stops.
  std::optional<bool> NextIsTon();
  void StartElement(bool ton, SwitchEvents& events);
  std::uint32_t At(std::uint32_t units) const { return origin_ + PaddleMs(mode_.paddleSpeed, units); }

  StyleSettings mode_;
  bool tonDown_ = false;
  bool tooDown_ = false;
  bool endDown_ = false;
  // The paddle: what it sends, and when the phase ends, in units from `origin_`.
  Phase phase_ = Phase::Idle;
  bool elementIsTon_ = true;
  std::uint32_t origin_ = 0;
  std::uint32_t units_ = 0;
  bool tonMemory_ = false;  // a side pressed during the element: sent next
  bool tooMemory_ = false;
  bool squeezed_ = false;  // both sides were down during the element
  std::optional<std::uint32_t> letterEnd_;  // three units after the last tone; none before any
  bool letterEndPlayed_ = true;
  std::optional<std::uint32_t> lastBoundary_;
};

// Holds the clock at each paddle boundary before `at` in turn, and judges the
// state last judged again there.
template <typename JudgeAgain>
void ForEachBoundaryBefore(const SwitchKeyer& keyer, std::uint32_t at, StepClock& clock, JudgeAgain judgeAgain) {
  for (std::optional<std::uint32_t> b = keyer.NextBoundary(); b && TickBefore(*b, at); b = keyer.NextBoundary()) {
    clock.Hold(*b);
    judgeAgain();
  }
}

// The pause after a pass: `pause`, or less, so as to wake at the paddle's next boundary.
std::uint32_t PauseUntilBoundary(const SwitchKeyer& keyer, StepClock& clock, std::uint32_t pause);

// A mark of a decision, or the keyer's last boundary when that came later.
std::uint32_t LaterDecision(std::uint32_t mark, const SwitchKeyer& keyer);

}  // namespace brellix
