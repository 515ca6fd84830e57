// A Qt Wayland window for the tests to type into: every key's text is
// appended, as UTF-8, to a file (Enter as CR). It lays out no text, so what it
// shows is how fast Qt's own Wayland input takes keys.
//   qt_text_target <app id> <file>
// "<file>.ready" appears once the window has the keyboard focus, and
// "<file>.focused" is there while it has it.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <QWidget>

namespace {

class KeyRecorder : public QWidget {
 public:
  explicit KeyRecorder(QFile& out) : out_(out) { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) text = QStringLiteral("\r");
    if (!text.isEmpty()) out_.write(text.toUtf8());
  }

 private:
  QFile& out_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) return 2;
  QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));  // the Wayland app id
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return 1;
  KeyRecorder window(out);
  window.resize(600, 400);
  window.show();
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    if (!window.hasFocus() || QGuiApplication::focusWindow() == nullptr) return;
    QFile marker(QString::fromLocal8Bit(argv[2]) + QStringLiteral(".ready"));
    marker.open(QIODevice::WriteOnly);
    ready.stop();
  });
  ready.start(20);
  // "<file>.focused" is there exactly while the window has the keyboard focus.
  const QString focused = QString::fromLocal8Bit(argv[2]) + QStringLiteral(".focused");
  QObject::connect(&app, &QGuiApplication::focusWindowChanged, [&](QWindow* window) {
    if (window != nullptr) {
      QFile(focused).open(QIODevice::WriteOnly);
    } else {
      QFile::remove(focused);
    }
  });
  return app.exec();
}
