// Renders one of the program's SVG pictures to a PNG file when the program is
// built, so that the program itself loads no SVG renderer at start:
//   render_picture <picture.svg> <picture.png> <width> <height>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: render_picture <picture.svg> <picture.png> <width> <height>\n");
    return 2;
  }
  // Text in a picture needs the font database of a GUI application; no display
  // is needed, nor a runtime folder (whose absence Qt would report).
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && !message.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
      std::fprintf(stderr, "render_picture: %s\n", qPrintable(message));
    }
  });
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  reader.setScaledSize(QSize(std::atoi(argv[3]), std::atoi(argv[4])));
  const QImage picture = reader.read();
  if (picture.isNull()) {
    std::fprintf(stderr, "render_picture: cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
    return 1;
  }
  if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "render_picture: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
