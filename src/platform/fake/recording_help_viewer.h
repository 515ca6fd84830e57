#pragma once
// A help viewer that records every topic it was asked to show.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/help_viewer.h"

namespace brellix {

class RecordingHelpViewer : public HelpViewer {
 public:
  struct Request {
    std::string helpFile;
    std::int16_t command;
    std::int32_t context;
    friend bool operator==(const Request&, const Request&) = default;
  };

  void ShowHelp(const std::string& helpFile, std::int16_t command, std::int32_t context) override {
    requests_.push_back(Request{helpFile, command, context});
  }
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::vector<Request> requests_;
};

}  // namespace brellix
