#include "platform/qt/qt_modal_boxes.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QString>

namespace brellix {
namespace {

// The program's texts break lines with CR LF; a Qt label wants a bare LF.
QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MessageAnswer QtModalBoxes::ShowMessage(MessageIcon icon, const std::string& title,
                                        const std::string& text, MessageButtons buttons) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(title), DisplayText(text));
  box.setObjectName(QStringLiteral("messageBox"));
  box.setWindowModality(Qt::ApplicationModal);
  if (buttons == MessageButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  const int chosen = box.exec();
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return chosen == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::string QtModalBoxes::AskText(const std::string& prompt, const std::string& title,
                                  const std::string& defaultAnswer) {
  bool accepted = false;
  const QString answer =
      QInputDialog::getText(nullptr, QString::fromStdString(title), DisplayText(prompt),
                            QLineEdit::Normal, QString::fromStdString(defaultAnswer), &accepted);
  return accepted ? answer.toStdString() : std::string();
}

}  // namespace brellix
