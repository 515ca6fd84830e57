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
  // Counted, so tests see when the loop tells the sender keying stopped or idles.
  void KeyingStopped() override { ++keyingStops_; }
  void Idle() override { ++idleCalls_; }
  // Counted, with the number of sends made before it, so tests see when a press was masked.
  void MaskModifierPress() override { maskedAfterSends_.push_back(sends_.size()); }

  // Every later send fails with the reason, until Succeed is called.
  void FailWith(Reason reason) { result_ = SendResult{false, std::move(reason)}; }
  void Succeed() { result_ = SendResult{}; }

  const std::vector<std::vector<KeyStroke>>& sends() const { return sends_; }
  int keyingStops() const { return keyingStops_; }
  int idleCalls() const { return idleCalls_; }
  // For each masked press, how many sends had been made before it.
  const std::vector<std::size_t>& maskedAfterSends() const { return maskedAfterSends_; }
  // All strokes sent so far in their readable form, e.g. "e+a{BACKSPACE}".
  std::string Typed() const;

 private:
  SendResult result_;
  std::vector<std::vector<KeyStroke>> sends_;
  int keyingStops_ = 0;
  int idleCalls_ = 0;
  std::vector<std::size_t> maskedAfterSends_;
};

}  // namespace brellix
