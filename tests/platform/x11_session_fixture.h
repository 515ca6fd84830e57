#pragma once
// A test with an X server of its own (and, unless the options say otherwise, a
// target xterm) and a session of the X11 platform on it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/key_sequence.h"
#include "harness.h"
#include "platform/x11/x11_session.h"

namespace brellix {

class X11SessionTest : public ::testing::Test {
 protected:
  explicit X11SessionTest(const e2e::Desktop::Options& options = {}) : desktop_(options) {
    auto opened = X11Session::Open(desktop_.DisplayName());
    error_ = JapaneseText(opened.error);
    session_ = std::move(opened.session);
  }
  void SetUp() override { ASSERT_TRUE(session_) << error_; }

  SendResult Type(const std::string& sequence) { return SendKeys(session_->Sender(), sequence); }

  e2e::Desktop desktop_;
  std::unique_ptr<X11Session> session_;
  std::string error_;
};

}  // namespace brellix
