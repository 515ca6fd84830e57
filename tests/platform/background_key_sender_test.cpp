// The sender whose sends run on a thread of their own: the caller's events are
// pumped while a send runs, and what the inner sender does comes back as it was.
#include "platform/background_key_sender.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fake/recording_event_pump.h"
#include "platform/fake/recording_key_sender.h"

namespace brellix {
namespace {

// A recording sender whose sends wait until the test lets them go, and that
// notes which thread each call came on.
class HeldKeySender final : public RecordingKeySender {
 public:
  SendResult Send(const std::vector<KeyStroke>& strokes) override {
    std::unique_lock lock(mutex_);
    sendThread_ = std::this_thread::get_id();
    ++sendsBegun_;
    released_.wait(lock, [this] { return releases_ >= sendsBegun_; });
    return RecordingKeySender::Send(strokes);
  }
  void MaskModifierPress() override {
    maskThread_ = std::this_thread::get_id();
    RecordingKeySender::MaskModifierPress();
  }
  // Lets the send that runs now, or the next, return.
  void Release() {
    const std::lock_guard lock(mutex_);
    ++releases_;
    released_.notify_all();
  }
  // How many sends have begun so far.
  int SendsBegun() {
    const std::lock_guard lock(mutex_);
    return sendsBegun_;
  }
  std::thread::id SendThread() {
    const std::lock_guard lock(mutex_);
    return sendThread_;
  }
  std::thread::id MaskThread() const { return maskThread_; }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  int sendsBegun_ = 0;
  int releases_ = 0;
  std::thread::id sendThread_;
  std::thread::id maskThread_;
};

std::vector<KeyStroke> Text(std::u32string_view text) {
  std::vector<KeyStroke> strokes;
  for (char32_t c : text) strokes.push_back(KeyStroke::Char(c));
  return strokes;
}

TEST(BackgroundKeySenderTest, TheEventsArePumpedWhileTheSendRunsAndItsResultComesBackUnchanged) {
  HeldKeySender inner;
  RecordingEventPump pump;
  BackgroundKeySender sender(inner, pump);
  inner.FailWith("no focused window");
  // The send is let go at the pump's fifth turn: until then it runs, on another thread.
  int sendsRunningAtTheTurns = 0;
  pump.onPump = [&](int turn) {
    sendsRunningAtTheTurns += inner.SendsBegun();
    if (turn == 5) inner.Release();
  };
  const SendResult sent = sender.Send(Text(U"abcあ"));
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(JapaneseText(sent.reason), "no focused window");
  EXPECT_GE(pump.pumpCount(), 5);
  EXPECT_EQ(sendsRunningAtTheTurns, pump.pumpCount());
  EXPECT_NE(inner.SendThread(), std::this_thread::get_id());
  EXPECT_EQ(inner.Typed(), "abcあ");
}

TEST(BackgroundKeySenderTest, SendsFollowEachOtherAndTheOtherCallsStayOnTheCallersThread) {
  HeldKeySender inner;
  RecordingEventPump pump;
  {
    // Leaving the scope joins the worker (a thread left joinable would end the test program).
    BackgroundKeySender sender(inner, pump);
    // Let go before it begins: a send that ends at once costs no turn of the pump.
    inner.Release();
    EXPECT_TRUE(sender.Send(Text(U"ab")).ok);
    EXPECT_EQ(pump.pumpCount(), 0);
    sender.MaskModifierPress();
    sender.Idle();
    pump.onPump = [&](int) { inner.Release(); };
    EXPECT_TRUE(sender.Send(Text(U"cd")).ok);
    sender.KeyingStopped();
    ASSERT_EQ(inner.sends().size(), 2U);
    EXPECT_EQ(inner.Typed(), "abcd");
    EXPECT_EQ(inner.maskedAfterSends(), std::vector<std::size_t>{1});
    EXPECT_EQ(inner.MaskThread(), std::this_thread::get_id());
    EXPECT_EQ(inner.idleCalls(), 1);
    EXPECT_EQ(inner.keyingStops(), 1);
  }
}

}  // namespace
}  // namespace brellix
