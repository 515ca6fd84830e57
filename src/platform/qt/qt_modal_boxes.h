#pragma once
// Message boxes and the text-input box as Qt dialogs.

#include <QCoreApplication>
#include <QString>
#include <string>

#include "platform/modal_boxes.h"

namespace brellix {

// The program's texts break lines with CR LF; a Qt label wants a bare LF.
QString DisplayText(const std::string& text);

class QtModalBoxes : public ModalBoxes {
  // The boxes' own texts (the standard buttons) go through the translation system.
  Q_DECLARE_TR_FUNCTIONS(brellix::QtModalBoxes)

 public:
  MessageAnswer ShowMessage(MessageIcon icon, const std::string& title, const std::string& text,
                            MessageButtons buttons) override;
  std::string AskText(const std::string& prompt, const std::string& title,
                      const std::string& defaultAnswer) override;
};

}  // namespace brellix
