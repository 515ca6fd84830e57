// A Qt Wayland window for the tests to type into: a plain text edit whose
// every inserted character is appended, as UTF-8, to a file.
//   qt_text_target <app id> <file>
// "<file>.ready" appears once the window has the keyboard focus.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) return 2;
  QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));  // the Wayland app id
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return 1;
  QPlainTextEdit edit;
  QObject::connect(edit.document(), &QTextDocument::contentsChange, [&](int position, int, int added) {
    if (added <= 0) return;
    QTextCursor inserted(edit.document());
    inserted.setPosition(position);
    inserted.setPosition(position + added, QTextCursor::KeepAnchor);
    QString text = inserted.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    out.write(text.toUtf8());
  });
  edit.resize(600, 400);
  edit.show();
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    if (!edit.hasFocus() || QGuiApplication::focusWindow() == nullptr) return;
    QFile marker(QString::fromLocal8Bit(argv[2]) + QStringLiteral(".ready"));
    marker.open(QIODevice::WriteOnly);
    ready.stop();
  });
  ready.start(20);
  return app.exec();
}
