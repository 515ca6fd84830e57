#pragma once
// A key-state sampler that plays back scripted readings.

#include <deque>
#include <initializer_list>

#include "platform/key_state.h"

namespace brellix {

class ScriptedKeyStateSampler : public KeyStateSampler {
 public:
  // Appends readings to be returned one per Sample call.
  void Script(std::initializer_list<KeySample> samples);
  void Script(const KeySample& sample);
  // Returns the next scripted reading; once they run out, the last one again
  // (all up before anything was scripted).
  KeySample Sample() override;
  void SamplingStopped() override { ++samplingStops_; }
  void SenderTyped() override { ++senderTypings_; }

  int sampleCount() const { return sampleCount_; }
  int samplingStops() const { return samplingStops_; }
  // How many times the sampler was told that the program typed.
  int senderTypings() const { return senderTypings_; }
  bool exhausted() const { return script_.empty(); }

 private:
  std::deque<KeySample> script_;
  KeySample last_;
  int sampleCount_ = 0;
  int samplingStops_ = 0;
  int senderTypings_ = 0;
};

}  // namespace brellix
