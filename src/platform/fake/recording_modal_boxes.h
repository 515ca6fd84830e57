#pragma once
// Modal boxes that record what they showed and give answers queued in advance.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/modal_boxes.h"

namespace brellix {

class RecordingModalBoxes : public ModalBoxes {
 public:
  struct Message {
    MessageIcon icon;
    std::string title;
    std::string text;
    MessageButtons buttons;
    friend bool operator==(const Message&, const Message&) = default;
  };
  struct TextRequest {
    std::string prompt;
    std::string title;
    std::string defaultAnswer;
    friend bool operator==(const TextRequest&, const TextRequest&) = default;
  };

  // Answers for the coming message boxes, in order.
  void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
  // Answers for the coming text-input boxes, in order.
  void QueueText(std::string text) { texts_.push_back(std::move(text)); }

  // With no answer queued: Ok for an OK box, No for a Yes/No box.
  MessageAnswer ShowMessage(MessageIcon icon, const std::string& title, const std::string& text,
                            MessageButtons buttons) override;
  // With no text queued: the empty text, as when the user cancels.
  std::string AskText(const std::string& prompt, const std::string& title,
                      const std::string& defaultAnswer) override;

  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<TextRequest>& textRequests() const { return textRequests_; }
  // How many boxes were shown with nothing queued for them.
  int unanswered() const { return unanswered_; }

 private:
  std::deque<MessageAnswer> answers_;
  std::deque<std::string> texts_;
  std::vector<Message> messages_;
  std::vector<TextRequest> textRequests_;
  int unanswered_ = 0;
};

}  // namespace brellix
