#pragma once
// An options dialog for the interval test: its flag, its test box, the times
// 100 and 200 it shows, and the keying mode it shows (by length unless set).

#include <cstdint>
#include <string>

#include "engine/interval_test.h"

namespace brellix::test {

class FakeIntervalTestWindow final : public IntervalTestWindow {
 public:
  bool TestRunning() const override { return running; }
  void SetTestRunning(bool value) override { running = value; }
  std::string TestSymbolText() const override { return text; }
  void SetTestSymbolText(const std::string& value) override { text = value; }
  std::uint32_t ShownTooLength() const override { return 100; }
  std::uint32_t ShownCharGap() const override { return 200; }
  StyleSettings StyleShown() const override { return style; }

  bool running = false;
  std::string text;
  StyleSettings style;
};

}  // namespace brellix::test
