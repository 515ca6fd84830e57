#include "ui/frm_add_code.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/key_sequence.h"
#include "engine/translation.h"
#include "platform/qt/qt_language.h"
#include "platform/reason.h"
#include "store/code_page.h"
#include "ui/captioned_frame.h"
#include "ui/frm_morse.h"
#include "ui/twips.h"

namespace brellix {
namespace {

// The client area and the places of the controls, in twips: left, top, width,
// height. The controls of Frame1 are placed relative to the frame.
constexpr int kClientWidthTwips = 6075;
constexpr int kClientHeightTwips = 2760;
constexpr TwipsPlace kLstCodePlace{120, 120, 1575, 2040};
constexpr TwipsPlace kLstCharPlace{600, 480, 1095, 1680};
constexpr TwipsPlace kLblCodePlace{1920, 240, 1575, 255};
constexpr TwipsPlace kLblCharPlace{3720, 240, 1575, 255};
constexpr TwipsPlace kFrame1Place{1800, 600, 4215, 1575};
constexpr TwipsPlace kLabel2Place{360, 360, 495, 255};
constexpr TwipsPlace kTxtCodePlace{1080, 360, 1695, 270};
constexpr TwipsPlace kCmdTonPlace{2760, 360, 255, 255};
constexpr TwipsPlace kCmdTooPlace{3000, 360, 255, 255};
constexpr TwipsPlace kCmdClearPlace{3360, 360, 495, 255};
constexpr TwipsPlace kLabel3Place{360, 720, 495, 255};
constexpr TwipsPlace kTxtCharPlace{1080, 720, 1695, 270};
constexpr TwipsPlace kCmdAddPlace{1920, 1200, 1935, 255};
constexpr TwipsPlace kCmdRemovePlace{120, 2280, 975, 375};
constexpr TwipsPlace kCmdFindPlace{1080, 2280, 975, 375};
constexpr TwipsPlace kCmdOKPlace{2520, 2280, 1095, 375};
constexpr TwipsPlace kCmdCancelPlace{3720, 2280, 1095, 375};
constexpr TwipsPlace kCmdHelpPlace{4920, 2280, 1095, 375};

constexpr int kMaxCodeSigns = 100;
constexpr int kMaxTextCharacters = 100;
constexpr std::int16_t kEnterMeansAdd = 0;
constexpr std::int16_t kEnterMeansOk = 1;

const QChar kTonSign(0xFF65);  // "･"

const char* const kCaption = QT_TRANSLATE_NOOP("brellix::frmAddCode", "ｶｽﾀﾑ符号の設定");
const char* const kCannotAdd = QT_TRANSLATE_NOOP("brellix::frmAddCode", "追加できません");
const char* const kCodeTooLong = QT_TRANSLATE_NOOP("brellix::frmAddCode", "符号が長すぎます。");
// %1 the row's number from 1, %2 the row's text.
const char* const kCodeInUse =
    QT_TRANSLATE_NOOP("brellix::frmAddCode", "指定したｺｰﾄﾞはすでに使用されています。\r\n番号 : %1   ﾃｷｽﾄ : 「%2」");
const char* const kTextNotStorable = QT_TRANSLATE_NOOP("brellix::frmAddCode", "このﾃｷｽﾄはｶｽﾀﾑ符号のﾌｧｲﾙに保存できません。\r\n%1");
const char* const kTextMalformed = QT_TRANSLATE_NOOP("brellix::frmAddCode", "ﾃｷｽﾄのｷｰの書き方が正しくありません。\r\n%1");
const char* const kSearchTitle = QT_TRANSLATE_NOOP("brellix::frmAddCode", "検索");
const char* const kSearchPrompt = QT_TRANSLATE_NOOP("brellix::frmAddCode",
    "検索するﾃｷｽﾄまたはｺｰﾄﾞを指定してください。\r\n"
    "ｺｰﾄﾞを指定する際は、「.」(ﾋﾟﾘｵﾄﾞ) と 「-」(ﾊｲﾌﾝ) で指定してください。");
const char* const kListEmpty = QT_TRANSLATE_NOOP("brellix::frmAddCode", "ﾘｽﾄには何も追加されていません。");
const char* const kEndOfList =
    QT_TRANSLATE_NOOP("brellix::frmAddCode", "ﾘｽﾄの終わりまで検索しました。\r\nもう一度ﾘｽﾄの最初から検索しますか？");
const char* const kNotFound = QT_TRANSLATE_NOOP("brellix::frmAddCode", "指定されたｺｰﾄﾞまたはﾃｷｽﾄが見つかりません。");

QLabel* MakeLabel(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place,
                  const QString& caption = {}) {
  auto* label = at.Make<QLabel>(parent, name, place);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setText(caption);
  return label;
}

// A byte of the file that starts no character of code page 932 (read as U+FFFD)
// shows as the geta mark, the mark Japanese text puts where a character cannot be
// shown. Such an entry is written back to the file as it was read.
const QChar kUnreadable(0xFFFD);
const QChar kUnreadableMark(0x3013);  // "〓"

// The role of an item of lstCode that holds the index of the table entry it shows;
// rows the user added have none.
constexpr int kEntryIndexRole = Qt::UserRole;

QString Shown(const std::string& stored) {
  return QString::fromStdString(stored).replace(kUnreadable, kUnreadableMark);
}

// A code as the search writes it: a full stop for every ton.
QString SearchForm(QString code) { return code.replace(kTonSign, QLatin1Char('.')); }

}  // namespace

frmAddCode::frmAddCode(CustomCodeTable& table, std::string& searchTerm, AddCodeFacilities facilities,
                       QWidget* parent)
    : QDialog(parent), table_(table), searchTerm_(searchTerm), io_(std::move(facilities)) {
  setObjectName(QStringLiteral("frmAddCode"));
  setWindowTitle(tr(kCaption));
  // A fixed single border with a close box and neither minimize nor maximize box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  BuildControls();
  FillLists();
  lstCode->setFocus(Qt::OtherFocusReason);
}

void frmAddCode::BuildControls() {
  const TwipsPlacer at(this);
  setFixedSize(at.Size(kClientWidthTwips, kClientHeightTwips));

  lstCode = at.Make<QListWidget>(this, "lstCode", kLstCodePlace);
  lstChar = at.Make<QListWidget>(this, "lstChar", kLstCharPlace);
  lstChar->hide();
  lblCode = MakeLabel(at, this, "lblCode", kLblCodePlace);
  lblChar = MakeLabel(at, this, "lblChar", kLblCharPlace);

  Frame1 = MakeCaptionedFrame(at, this, "Frame1", kFrame1Place, tr("追加"));
  Label2 = MakeLabel(at, Frame1, "Label2", kLabel2Place, tr("符号"));
  txtCode = at.Make<QLineEdit>(Frame1, "txtCode", kTxtCodePlace);
  txtCode->setReadOnly(true);
  cmdTon = MakeButton(at, Frame1, "cmdTon", kCmdTonPlace, Text(kTon));
  cmdToo = MakeButton(at, Frame1, "cmdToo", kCmdTooPlace, Text(kToo));
  cmdClear = MakeButton(at, Frame1, "cmdClear", kCmdClearPlace, tr("CL"), tr("ｷｬﾝｾﾙ"));
  Label3 = MakeLabel(at, Frame1, "Label3", kLabel3Place, tr("文字"));
  txtChar = at.Make<QLineEdit>(Frame1, "txtChar", kTxtCharPlace);
  txtChar->setMaxLength(kMaxTextCharacters);
  cmdAdd = MakeButton(at, Frame1, "cmdAdd", kCmdAddPlace, tr("追加"));

  // The codes are read sign by sign: a larger, bold face where they are shown.
  const QFont codeFont = SignFont(lstCode->font());
  for (QWidget* showsCodes : {static_cast<QWidget*>(lstCode), static_cast<QWidget*>(lblCode),
                              static_cast<QWidget*>(txtCode), static_cast<QWidget*>(cmdTon),
                              static_cast<QWidget*>(cmdToo)}) {
    showsCodes->setFont(codeFont);
  }

  cmdRemove = MakeButton(at, this, "cmdRemove", kCmdRemovePlace, tr("削除(&R)"));
  cmdFind = MakeButton(at, this, "cmdFind", kCmdFindPlace, tr("検索(&F)"), tr("右ｸﾘｯｸすると続けて検索できます。"));
  cmdOK = MakeButton(at, this, "cmdOK", kCmdOKPlace, tr("&OK"));
  cmdCancel = MakeButton(at, this, "cmdCancel", kCmdCancelPlace, tr("ｷｬﾝｾﾙ(&C)"));
  cmdHelp = MakeButton(at, this, "cmdHelp", kCmdHelpPlace, tr("ﾍﾙﾌﾟ(&H)"));

  // No button is the default until the focus first lands in the list or a text box.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setDefault(false);

  QWidget* const tabOrder[] = {lstCode, txtCode, cmdTon, cmdToo, cmdClear, txtChar,
                               cmdAdd, cmdRemove, cmdFind, cmdOK, cmdCancel, cmdHelp};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  for (QWidget* watched : {static_cast<QWidget*>(lstCode), static_cast<QWidget*>(txtCode),
                           static_cast<QWidget*>(txtChar), static_cast<QWidget*>(cmdFind)}) {
    watched->installEventFilter(this);
  }

  connect(lstCode, &QListWidget::itemSelectionChanged, this, &frmAddCode::ShowSelectedEntry);
  connect(cmdTon, &QPushButton::clicked, this, [this] { AppendSign(Text(kTon)); });
  connect(cmdToo, &QPushButton::clicked, this, [this] { AppendSign(Text(kToo)); });
  connect(cmdClear, &QPushButton::clicked, txtCode, &QLineEdit::clear);
  connect(cmdAdd, &QPushButton::clicked, this, &frmAddCode::Add);
  connect(cmdRemove, &QPushButton::clicked, this, &frmAddCode::Remove);
  connect(cmdFind, &QPushButton::clicked, this, &frmAddCode::Search);
  connect(cmdOK, &QPushButton::clicked, this, &frmAddCode::Ok);
  connect(cmdCancel, &QPushButton::clicked, this, &frmAddCode::reject);
  connect(cmdHelp, &QPushButton::clicked, this, [this] {
    if (io_.showHelp) io_.showHelp(kHelpCustomCodes);
  });
}

void frmAddCode::FillLists() {
  // A table never loaded has no entries, and the lists stay empty.
  for (std::size_t i = 0; i < table_.CustomCodes.size() && i < table_.CustomTexts.size(); ++i) {
    auto* code = new QListWidgetItem(Shown(table_.CustomCodes[i]));
    code->setData(kEntryIndexRole, QVariant::fromValue<qulonglong>(i));
    lstCode->addItem(code);
    lstChar->addItem(Shown(table_.CustomTexts[i]));
  }
  // No row is current either, so that the focus does not mark the first row as if chosen.
  lstCode->setCurrentIndex(QModelIndex());
}

int frmAddCode::SelectedRow() const {
  const QList<QListWidgetItem*> selected = lstCode->selectedItems();
  return selected.isEmpty() ? -1 : lstCode->row(selected.front());
}

void frmAddCode::ShowSelectedEntry() {
  const int row = SelectedRow();
  if (row < 0 || row >= lstChar->count()) return;  // the labels keep the last entry shown
  lblCode->setText(lstCode->item(row)->text());
  lblChar->setText(lstChar->item(row)->text());
}

void frmAddCode::SetDefaultButton(std::int16_t mode) {
  if (mode == kEnterMeansAdd) {
    cmdAdd->setDefault(true);
    cmdOK->setDefault(false);
  } else if (mode == kEnterMeansOk) {
    cmdOK->setDefault(true);
    cmdAdd->setDefault(false);
  }
}

void frmAddCode::Warn(const char* title, const std::string& text) {
  io_.boxes.ShowMessage(MessageIcon::Warning, tr(title).toStdString(), text, MessageButtons::Ok);
}

void frmAddCode::AppendSign(const QString& sign) {
  if (txtCode->text().size() >= kMaxCodeSigns) {
    Warn(kCannotAdd, tr(kCodeTooLong).toStdString());
    return;
  }
  txtCode->setText(txtCode->text() + sign);
}

void frmAddCode::Add() {
  const QString code = txtCode->text();
  const QString text = txtChar->text();
  if (code.isEmpty() || text.isEmpty()) return;
  for (int row = 0; row < lstCode->count(); ++row) {
    if (lstCode->item(row)->text() == code) {
      Warn(kCannotAdd, FillArguments(tr(kCodeInUse).toStdString(),
                                     {std::to_string(row + 1), lstChar->item(row)->text().toStdString()}));
      return;
    }
  }
  // Refused here rather than at OK or in the middle of keying, while the user still has the text.
  const std::string utf8 = text.toStdString();
  if (const std::optional<Reason> refusal = CheckStorableText(utf8)) {
    Warn(kCannotAdd, FillArguments(tr(kTextNotStorable).toStdString(), {ReasonString(*refusal)}));
    return;
  }
  const ParsedSequence parsed = ParseKeySequence(utf8);
  if (!parsed.ok) {
    Warn(kCannotAdd, FillArguments(tr(kTextMalformed).toStdString(), {ReasonString(parsed.error)}));
    return;
  }
  lstCode->addItem(code);
  lstChar->addItem(text);
  txtCode->clear();
  txtChar->clear();
}

void frmAddCode::Remove() {
  const int row = SelectedRow();
  if (row < 0) return;
  // Unselected first, so that the list does not select the next row in its place
  // while the two lists differ by a row.
  lstCode->setCurrentRow(-1);
  lstCode->clearSelection();
  delete lstChar->takeItem(row);
  delete lstCode->takeItem(row);
}

void frmAddCode::Search() {
  const std::string answer = io_.boxes.AskText(tr(kSearchPrompt).toStdString(), tr(kSearchTitle).toStdString(), searchTerm_);
  if (answer.empty()) return;
  searchTerm_ = answer;
  FindNext();
}

void frmAddCode::FindNext() {
  if (searchTerm_.empty()) {
    Search();
    return;
  }
  const int rows = lstCode->count();
  int start = std::max(SelectedRow(), 0);
  if (rows == 0) {
    Warn(kSearchTitle, tr(kListEmpty).toStdString());
    return;
  }
  const QString term = QString::fromStdString(searchTerm_);
  const QString upperTerm = term.toUpper();
  for (bool restarted = false;; restarted = true, start = 0) {
    for (int row = start; row < rows; ++row) {
      if (SearchForm(lstCode->item(row)->text()) == term || lstChar->item(row)->text().toUpper() == upperTerm) {
        lstCode->setCurrentRow(row);
        lstCode->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
    if (restarted) {
      Warn(kSearchTitle, tr(kNotFound).toStdString());
      return;
    }
    if (io_.boxes.ShowMessage(MessageIcon::Question, tr(kSearchTitle).toStdString(), tr(kEndOfList).toStdString(),
                              MessageButtons::YesNo) !=
        MessageAnswer::Yes) {
      return;
    }
  }
}

void frmAddCode::Ok() {
  if (lstCode->count() == 0) {
    const SaveResult deleted = DeleteCustomCodes(table_, io_.files);
    if (!deleted.ok) {
      Warn(kCaption, ReasonString(deleted.reason));  // the dialog stays open with nothing lost
      return;
    }
    table_ = CustomCodeTable::Blank();
  } else {
    // The dialog only adds and removes rows: a row from the table is written as it
    // was read, so a row that cannot be shown as it is never stops the save.
    CustomCodeTable next;
    for (int row = 0; row < lstCode->count(); ++row) {
      const QVariant entry = lstCode->item(row)->data(kEntryIndexRole);
      if (entry.isValid()) {
        AppendEntry(next, table_, entry.value<qulonglong>());
      } else {
        next.CustomCodes.push_back(lstCode->item(row)->text().toStdString());
        next.CustomTexts.push_back(lstChar->item(row)->text().toStdString());
      }
    }
    next.fileUnread = table_.fileUnread;  // the save keeps a file the load could not read
    const SaveResult saved = SaveCustomCodes(next, io_.files);
    if (!saved.ok) {
      Warn(kCaption, ReasonString(saved.reason));
      return;
    }
    next.fileUnread = false;  // the file holds this table now
    table_ = std::move(next);
  }
  accept();
}

void frmAddCode::keyPressEvent(QKeyEvent* event) {
  // No button answers Esc; the dialog closes only by OK, Cancel or its close box.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool frmAddCode::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == lstCode) SetDefaultButton(kEnterMeansOk);
    if (watched == txtCode || watched == txtChar) SetDefaultButton(kEnterMeansAdd);
  } else if (watched == cmdFind && event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    FindNext();  // search again; a left click is the search
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

std::function<void()> AddCodeDialogOpener(frmMorse& window, CustomCodeTable& table, FileSystem& files,
                                          ModalBoxes& boxes) {
  auto searchTerm = std::make_shared<std::string>();  // empty at program start
  return [&window, &table, &files, &boxes, searchTerm] {
    frmAddCode dialog(table, *searchTerm,
                      AddCodeFacilities{files, boxes, [&window](std::int32_t context) { window.ShowHelp(context); }},
                      &window);
    // Modal to the main window, the program's other window; the help viewer it opens stays usable.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
  };
}

}  // namespace brellix
