// The custom code dialog with the largest table the file can hold (32767 entries):
// the time to open it (both lists filled), to refuse a duplicate at Add (every
// row compared), to search without a match (the whole list twice, with the
// question in between) and to save on OK; beside filling one plain list widget
// with the same codes and the store's save of the same table. Offscreen, with
// the file facility and the boxes faked. Median of several runs, milliseconds.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/recording_modal_boxes.h"
#include "store/custom_codes.h"
#include "ui/frm_add_code.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;

// Times `once` after an untimed `prepare`, in every run.
double MedianMs(const std::function<void()>& once, const std::function<void()>& prepare = [] {}) {
  std::vector<double> ms;
  for (int run = 0; run < kRuns; ++run) {
    prepare();
    const auto start = Clock::now();
    once();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Every code distinct: the binary digits of the index as tons and toos, after a too.
brellix::CustomCodeTable LargestTable() {
  brellix::CustomCodeTable table;
  for (std::size_t i = 0; i < brellix::kMaxCustomCodes; ++i) {
    std::string code = "-";
    for (std::size_t bits = i; bits != 0; bits >>= 1) code += (bits & 1) ? "-" : "\uFF65";
    table.CustomCodes.push_back(code);
    table.CustomTexts.push_back("ﾃｷｽﾄ " + std::to_string(i));
  }
  return table;
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const brellix::CustomCodeTable largest = LargestTable();
  brellix::FakeFileSystem files;
  brellix::RecordingModalBoxes boxes;
  std::string searchTerm;
  brellix::CustomCodeTable table = largest;
  auto facilities = [&] { return brellix::AddCodeFacilities{files, boxes, nullptr}; };

  const double plainList = MedianMs([&] {
    QListWidget list;
    for (const std::string& code : largest.CustomCodes) list.addItem(QString::fromStdString(code));
    list.show();
    QCoreApplication::processEvents();
  });
  const double open = MedianMs([&] {
    brellix::frmAddCode dialog(table, searchTerm, facilities());
    dialog.show();
    QCoreApplication::processEvents();
  });

  brellix::frmAddCode dialog(table, searchTerm, facilities());
  dialog.show();
  // The last row's code again: the duplicate check goes through every row.
  const QString lastCode = QString::fromStdString(largest.CustomCodes.back());
  const double duplicate = MedianMs([&] {
    dialog.findChild<QLineEdit*>("txtChar")->setText("x");
    auto* code = dialog.findChild<QLineEdit*>("txtCode");
    code->setText(lastCode);
    dialog.findChild<QPushButton*>("cmdAdd")->click();
  });
  searchTerm = "no such text";
  const double search = MedianMs([&] {
    boxes.QueueAnswer(brellix::MessageAnswer::Yes);
    dialog.FindNext();
  });
  const double storeSave = MedianMs([&] { brellix::SaveCustomCodes(largest, files); });
  std::unique_ptr<brellix::frmAddCode> shown;
  const double ok = MedianMs([&] { shown->findChild<QPushButton*>("cmdOK")->click(); },
                             [&] {
                               shown = std::make_unique<brellix::frmAddCode>(table, searchTerm, facilities());
                               shown->show();
                               QCoreApplication::processEvents();
                             });
  shown.reset();

  std::printf("entries                          %zu\n", largest.CustomCodes.size());
  std::printf("fill a plain QListWidget (ref)   %8.2f ms\n", plainList);
  std::printf("open the dialog (both lists)     %8.2f ms\n", open);
  std::printf("Add refused as a duplicate       %8.2f ms\n", duplicate);
  std::printf("search without a match           %8.2f ms\n", search);
  std::printf("SaveCustomCodes alone (ref)      %8.2f ms\n", storeSave);
  std::printf("OK (lists to table, save)        %8.2f ms\n", ok);
  std::printf("file bytes                       %zu\n", files.files.begin()->second.size());
  return 0;
}
