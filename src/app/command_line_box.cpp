#include "app/command_line_box.h"

#include <QApplication>
#include <optional>

#include "platform/qt/qt_language.h"
#include "platform/qt/qt_modal_boxes.h"
#include "ui/program_font.h"

namespace brellix {

void ShowCommandLineBox(const std::string& text, MessageIcon icon) {
  // The command line is the program's own: Qt gets only the program's name.
  static int qtArgc = 1;
  static char programName[] = "brellix";
  static char* qtArgv[] = {programName, nullptr};
  std::optional<QApplication> application;
  if (QCoreApplication::instance() == nullptr) {
    application.emplace(qtArgc, qtArgv);
    InstallChosenLanguage();
    UseProgramFont();
  }
  QtModalBoxes boxes;
  boxes.ShowMessage(icon, "Brellix", text, MessageButtons::Ok);
}

}  // namespace brellix
