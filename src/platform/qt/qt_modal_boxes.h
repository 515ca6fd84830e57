#pragma once
// Message boxes and the text-input box as Qt dialogs.

#include <QCoreApplication>
#include <QString>
#include <string>
#include <vector>

#include "platform/modal_boxes.h"

class QDialog;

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

  // The program is ending (a termination signal): every open box returns as its
  // Escape key would have it (OK, No, an empty text), and once the end has been
  // requested a box asked for returns so at once, shown to no one.
  void AnswerOpenBoxes();

 private:
  // Runs the box's own event loop, the box on the list of open ones meanwhile.
  int Run(QDialog& box);

  std::vector<QDialog*> open_;  // innermost last
};

}  // namespace brellix
