#pragma once
// A tone player that records what it was asked, in order, for the loop's timelines.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tone_player.h"

namespace brellix {

class RecordingTonePlayer : public TonePlayer {
 public:
  // `openFailure`: the reason every Open gives; none when empty.
  explicit RecordingTonePlayer(Reason openFailure = {}) : openFailure_(std::move(openFailure)) {}

  Reason Open() override {
    calls_.push_back("open");
    open_ = openFailure_.empty();
    return openFailure_;
  }
  void ToneOn(std::uint16_t pitch, std::uint8_t volume) override {
    calls_.push_back("on " + std::to_string(pitch) + " " + std::to_string(volume));
  }
  void ToneOff() override { calls_.push_back("off"); }
  void Cue(LetterCue cue, std::uint8_t volume) override {
    static constexpr const char* kNames[] = {"sent", "not-sent", "nothing"};
    calls_.push_back(std::string("cue ") + kNames[static_cast<int>(cue)] + " " + std::to_string(volume));
  }
  void Close() override {
    calls_.push_back("close");
    open_ = false;
  }

  const std::vector<std::string>& calls() const { return calls_; }
  bool open() const { return open_; }

 private:
  Reason openFailure_;
  std::vector<std::string> calls_;
  bool open_ = false;
};

}  // namespace brellix
