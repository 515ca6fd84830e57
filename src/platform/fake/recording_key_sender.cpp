#include "platform/fake/recording_key_sender.h"

namespace brellix {

SendResult RecordingKeySender::Send(const std::vector<KeyStroke>& strokes) {
  sends_.push_back(strokes);
  return result_;
}

std::string RecordingKeySender::Typed() const {
  std::string typed;
  for (const auto& send : sends_) {
    for (const KeyStroke& stroke : send) typed += DescribeStroke(stroke);
  }
  return typed;
}

}  // namespace brellix
