#pragma once
// A key sender that records the strokes it is given and can be told to fail.

#include <string>
#include <utility>
#include <vector>

#include "platform/key_sender.h"

namespace brellix {

class RecordingKeySender : public KeySender {
 public:
  // Records the strokes and returns the result set last (success at first).
  // A failing send records the strokes it was given too.
  SendResult Send(const std::vector<KeyStroke>& strokes) override;

  // Every later send fails with the reason, until Succeed is called.
  void FailWith(std::string reason) { result_ = SendResult{false, std::move(reason)}; }
  void Succeed() { result_ = SendResult{}; }

  const std::vector<std::vector<KeyStroke>>& sends() const { return sends_; }
  // All strokes sent so far in their readable form, e.g. "e+a{BACKSPACE}".
  std::string Typed() const;

 private:
  SendResult result_;
  std::vector<std::vector<KeyStroke>> sends_;
};

}  // namespace brellix
