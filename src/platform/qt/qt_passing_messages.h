#pragma once
// Passing messages as a small window that takes neither the focus nor the pointer
// and closes by itself, and desktop notifications over the session bus.

#include <QTimer>
#include <chrono>
#include <memory>

#include "platform/passing_messages.h"

class QLabel;
class QWidget;

namespace brellix {

// Long enough to read the two lines and a reason, short enough not to stay in the way.
inline constexpr std::chrono::milliseconds kPassingMessageLife{8000};

// org.freedesktop.Notifications on the session bus. The call is sent without
// waiting for a reply, so a slow notification service never holds up keying.
class QtDesktopNotifications : public DesktopNotifications {
 public:
  explicit QtDesktopNotifications(std::chrono::milliseconds life = kPassingMessageLife) : life_(life) {}
  bool Notify(const std::string& title, const std::string& text) override;

 private:
  std::chrono::milliseconds life_;
};

class QtPassingMessages : public PassingMessages {
 public:
  // `desktop`, when given, is told each message as well; `note`, when given,
  // is how this desktop shows the message as a passing note.
  explicit QtPassingMessages(DesktopNotifications* desktop = nullptr,
                             std::chrono::milliseconds life = kPassingMessageLife,
                             PassingNoteDesktop* note = nullptr);
  ~QtPassingMessages() override;

  void Show(const Reason& title, const Reason& text) override;
  void Dismiss() override;

  // The message window; null until the first message. Where the desktop shows
  // the note as a picture, this window is what is drawn, and is not shown.
  QWidget* Window() const { return window_.get(); }

 private:
  // Shows the window itself, in the top right corner of its screen.
  void ShowWindow();

  DesktopNotifications* desktop_;
  PassingNoteDesktop* note_;
  std::unique_ptr<QWidget> window_;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QTimer life_;
};

}  // namespace brellix
