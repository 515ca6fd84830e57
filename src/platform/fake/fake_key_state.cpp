#include "platform/fake/fake_key_state.h"

namespace brellix {

void ScriptedKeyStateSampler::Script(std::initializer_list<KeySample> samples) {
  script_.insert(script_.end(), samples.begin(), samples.end());
}

void ScriptedKeyStateSampler::Script(const KeySample& sample) { script_.push_back(sample); }

KeySample ScriptedKeyStateSampler::Sample() {
  ++sampleCount_;
  if (!script_.empty()) {
    last_ = script_.front();
    script_.pop_front();
  }
  return last_;
}

}  // namespace brellix
