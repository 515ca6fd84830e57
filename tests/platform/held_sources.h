#pragma once
// Samples named by the sources they read as held, for the samplers' tables:
// Held({SampledSource::LeftCtrl, SampledSource::RightShift}) reads both sides'
// keys down and, following from them, Ctrl and Shift.

#include <initializer_list>
#include <ostream>

#include "platform/key_state.h"

namespace brellix {

// A sample reading the sources down and every other up; `otherKey` as given.
inline KeySample Held(std::initializer_list<SampledSource> sources, bool otherKey = false) {
  KeySample sample;
  for (const SampledSource source : sources) sample.SetDown(source, true);
  sample.otherKey = otherKey;
  return sample;
}

// A sample as the test framework prints it in a failure.
inline void PrintTo(const KeySample& s, std::ostream* out) {
  *out << "{ctrl " << s.ctrl << " (left " << s.leftCtrl << ", right " << s.rightCtrl << "), shift " << s.shift
       << " (left " << s.leftShift << ", right " << s.rightShift << "), button " << s.leftButton << ", other key "
       << s.otherKey << "}";
}

}  // namespace brellix
