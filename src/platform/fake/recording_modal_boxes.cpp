#include "platform/fake/recording_modal_boxes.h"

namespace brellix {

MessageAnswer RecordingModalBoxes::ShowMessage(MessageIcon icon, const std::string& title,
                                               const std::string& text, MessageButtons buttons) {
  messages_.push_back(Message{icon, title, text, buttons});
  if (answers_.empty()) {
    ++unanswered_;
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
  }
  const MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::string RecordingModalBoxes::AskText(const std::string& prompt, const std::string& title,
                                         const std::string& defaultAnswer) {
  textRequests_.push_back(TextRequest{prompt, title, defaultAnswer});
  if (texts_.empty()) {
    ++unanswered_;
    return std::string();
  }
  std::string text = std::move(texts_.front());
  texts_.pop_front();
  return text;
}

}  // namespace brellix
