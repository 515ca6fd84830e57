#pragma once
// A main window for the keying loop: its flag, its two captions and the icons it was asked to show.

#include <string>
#include <vector>

#include "engine/keying_loop.h"

namespace brellix::test {

class FakeKeyingWindow : public KeyingWindow {
 public:
  bool Running() const override { return running; }
  void SetRunning(bool value) override { running = value; }
  std::string CodeCaption() const override { return code; }
  void SetCodeCaption(const std::string& caption) override { code = caption; }
  std::string KeyCaption() const override { return key; }
  void SetKeyCaption(const std::string& caption) override { key = caption; }
  void UpdateStateIcon(bool enabled) override { icons.push_back(enabled); }

  bool running = false;
  std::string code;
  std::string key;
  std::vector<bool> icons;
};

}  // namespace brellix::test
