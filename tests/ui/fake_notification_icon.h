#pragma once
// A notification area under the test's control: it records the icon's picture and
// tip, and the test presses the icon's buttons.

#include <string>

#include "platform/notification_icon.h"

namespace brellix {

class FakeNotificationIcon : public NotificationIcon {
 public:
  bool available = true;  // whether a notification area exists
  bool shown = false;
  std::string picture;
  std::string tip;
  int addCount = 0;
  int modifyCount = 0;

  bool Available() override { return available; }
  void Add(const std::string& newPicture, const std::string& newTip) override {
    ++addCount;
    shown = true;
    picture = newPicture;
    tip = newTip;
  }
  void Modify(const std::string& newPicture) override {
    ++modifyCount;
    if (shown) picture = newPicture;
  }
  void Remove() override { shown = false; }
  void OnLeftPress(std::function<void()> handler) override { leftPress_ = std::move(handler); }
  void OnRightPress(std::function<void()> handler) override { rightPress_ = std::move(handler); }
  void OnHostLost(std::function<void()> handler) override { hostLost_ = std::move(handler); }

  void PressLeft() {
    if (leftPress_) leftPress_();
  }
  void PressRight() {
    if (rightPress_) rightPress_();
  }
  // The notification area goes away with the icon in it.
  void LoseHost() {
    available = false;
    if (!shown) return;
    shown = false;
    if (hostLost_) hostLost_();
  }
  bool HasHandlers() const { return leftPress_ && rightPress_ && hostLost_; }

 private:
  std::function<void()> leftPress_;
  std::function<void()> rightPress_;
  std::function<void()> hostLost_;
};

}  // namespace brellix
