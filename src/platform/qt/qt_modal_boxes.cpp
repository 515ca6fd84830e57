#include "platform/qt/qt_modal_boxes.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/end_request.h"

namespace brellix {

QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

namespace {

// The standard buttons as the desktop's Japanese programs name them, in the
// half-width forms of the program's own captions. Set here rather than taken from
// a Qt catalogue, so they are the same on every system; through the translation
// system, so that another catalogue can give them in another language.
QString YesText() { return QtModalBoxes::tr("はい(&Y)"); }
QString NoText() { return QtModalBoxes::tr("いいえ(&N)"); }
QString OkText() { return QtModalBoxes::tr("OK"); }
QString CancelText() { return QtModalBoxes::tr("ｷｬﾝｾﾙ"); }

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
  if (EndRequested()) return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  QMessageBox box(BoxIcon(icon), QString::fromStdString(title), DisplayText(text));
  box.setObjectName(QStringLiteral("messageBox"));
  box.setWindowModality(Qt::ApplicationModal);
  if (buttons == MessageButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.button(QMessageBox::Yes)->setText(YesText());
    box.button(QMessageBox::No)->setText(NoText());
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(OkText());
  }
  // A box ended without a button (AnswerOpenBoxes) returns 0, which is no Yes.
  const int chosen = Run(box);
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return chosen == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::string QtModalBoxes::AskText(const std::string& prompt, const std::string& title,
                                  const std::string& defaultAnswer) {
  if (EndRequested()) return {};
  QInputDialog box;
  box.setObjectName(QStringLiteral("inputBox"));
  box.setWindowModality(Qt::ApplicationModal);
  box.setInputMode(QInputDialog::TextInput);
  box.setWindowTitle(QString::fromStdString(title));
  box.setLabelText(DisplayText(prompt));
  box.setTextValue(QString::fromStdString(defaultAnswer));
  box.setOkButtonText(OkText());
  box.setCancelButtonText(CancelText());
  return Run(box) == QDialog::Accepted ? box.textValue().toStdString() : std::string();
}

int QtModalBoxes::Run(QDialog& box) {
  open_.push_back(&box);
  const int result = box.exec();
  open_.pop_back();
  return result;
}

void QtModalBoxes::AnswerOpenBoxes() {
  // Each returns from its exec() once the event loop gets back to it, innermost first.
  for (QDialog* box : open_) box->reject();
}

}  // namespace brellix
