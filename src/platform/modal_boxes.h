#pragma once
// Modal message boxes and the text-input box.

#include <string>

namespace brellix {

enum class MessageIcon { Warning, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class ModalBoxes {
 public:
  virtual ~ModalBoxes() = default;
  // Shows a modal message box and returns the button the user chose.
  virtual MessageAnswer ShowMessage(MessageIcon icon, const std::string& title,
                                    const std::string& text, MessageButtons buttons) = 0;
  // Asks for a line of text; returns the empty text when cancelled.
  virtual std::string AskText(const std::string& prompt, const std::string& title,
                              const std::string& defaultAnswer) = 0;
};

}  // namespace brellix
