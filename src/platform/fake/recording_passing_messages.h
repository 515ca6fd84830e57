#pragma once
// Passing messages and desktop notifications that record what they were given.

#include <string>
#include <utility>
#include <vector>

#include "platform/passing_messages.h"

namespace brellix {

struct RecordedMessage {
  std::string title;
  std::string text;
  friend bool operator==(const RecordedMessage&, const RecordedMessage&) = default;
};

class RecordingPassingMessages : public PassingMessages {
 public:
  // Recorded in Japanese, the texts' source language.
  void Show(const Reason& title, const Reason& text) override {
    shown_.push_back({JapaneseText(title), JapaneseText(text)});
    showing_ = true;
  }
  void Dismiss() override {
    // Counts only a dismissal that takes a message away: Show, Show, Dismiss, Dismiss leaves two
    // recorded messages and a count of 1.
    if (showing_) ++dismissals_;
    showing_ = false;
  }

  const std::vector<RecordedMessage>& shown() const { return shown_; }
  bool showing() const { return showing_; }
  int dismissals() const { return dismissals_; }

 private:
  std::vector<RecordedMessage> shown_;
  bool showing_ = false;
  int dismissals_ = 0;
};

class RecordingDesktopNotifications : public DesktopNotifications {
 public:
  explicit RecordingDesktopNotifications(bool available) : available_(available) {}
  bool Notify(const std::string& title, const std::string& text) override {
    notified_.push_back({title, text});
    // The message is recorded even when this returns false, so a notification reported as
    // undeliverable can still be inspected.
    return available_;
  }
  const std::vector<RecordedMessage>& notified() const { return notified_; }

 private:
  bool available_;
  std::vector<RecordedMessage> notified_;
};

// A desktop that shows notes as pictures (a layer shell) or only marks their
// windows (X11), recording what it was asked.
class RecordingNoteDesktop : public PassingNoteDesktop {
 public:
  explicit RecordingNoteDesktop(bool showsPictures) : showsPictures_(showsPictures) {}
  void MarkNoteWindow(std::uintptr_t nativeWindow) override { marked_.push_back(nativeWindow); }
  bool ShowNotePicture(const NotePicture& picture) override {
    pictures_.push_back(picture);
    showing_ = showsPictures_;
    return showsPictures_;
  }
  void HideNotePicture() override { showing_ = false; }

  const std::vector<std::uintptr_t>& marked() const { return marked_; }
  const std::vector<NotePicture>& pictures() const { return pictures_; }
  bool showing() const { return showing_; }

 private:
  bool showsPictures_;
  bool showing_ = false;
  std::vector<std::uintptr_t> marked_;
  std::vector<NotePicture> pictures_;
};

}  // namespace brellix
