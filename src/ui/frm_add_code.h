#pragma once
// frmAddCode: the custom code dialog. It shows the custom code table as a list,
// builds a new code from tons and toos with two buttons, takes the text sent
// for it, adds and removes entries, searches by code or by text, and on OK
// replaces the table and writes it to the custom code file. Until then the
// entries live only in its two parallel lists; Cancel discards them.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/modal_boxes.h"
#include "store/custom_codes.h"

class QWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace brellix {

class frmMorse;

// The help topic of the dialog.
inline constexpr std::int32_t kHelpCustomCodes = 12;

// Everything outside itself that the dialog uses.
struct AddCodeFacilities {
  FileSystem& files;
  ModalBoxes& boxes;
  std::function<void(std::int32_t)> showHelp;  // the main window's help, at a context number
};

class frmAddCode : public QDialog {
  Q_OBJECT

 public:
  // The table is the program's, replaced only on OK. The search text belongs to
  // the caller, which keeps it from one opening to the next for the whole run.
  frmAddCode(CustomCodeTable& table, std::string& searchTerm, AddCodeFacilities facilities,
             QWidget* parent = nullptr);

  // Fills both lists from the table, one row per entry, the blank entry included.
  void FillLists();
  // Searches from the selected row (or row 0) for SearchTerm, offering once to
  // start again from the top.
  void FindNext();
  // 0: Enter means Add; 1: Enter means OK; any other mode changes nothing.
  void SetDefaultButton(std::int16_t mode);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  int SelectedRow() const;
  void ShowSelectedEntry();
  void AppendSign(const QString& sign);
  void Add();
  void Remove();
  void Search();
  void Ok();
  // A warning box with an OK button; `title` is a text of the catalogue.
  void Warn(const char* title, const std::string& text);

  CustomCodeTable& table_;
  std::string& searchTerm_;
  AddCodeFacilities io_;

  QListWidget* lstCode = nullptr;
  QListWidget* lstChar = nullptr;  // hidden: the texts, row for row beside lstCode
  QLabel* lblCode = nullptr;
  QLabel* lblChar = nullptr;
  QWidget* Frame1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* txtCode = nullptr;
  QPushButton* cmdTon = nullptr;
  QPushButton* cmdToo = nullptr;
  QPushButton* cmdClear = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* txtChar = nullptr;
  QPushButton* cmdAdd = nullptr;
  QPushButton* cmdRemove = nullptr;
  QPushButton* cmdFind = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdHelp = nullptr;
};

// The command Menu_AddCode runs: the dialog shown modally over the main window,
// on the program's table, with help through the main window and a search text
// that lives as long as the command.
std::function<void()> AddCodeDialogOpener(frmMorse& window, CustomCodeTable& table, FileSystem& files,
                                          ModalBoxes& boxes);

}  // namespace brellix
