// Renders one of the program's SVG pictures when the program is built, so that
// the program itself loads no SVG renderer or image reader at start:
//   render_picture <picture.svg> <picture.png> <picture.pixels> <width> <height>
// The PNG serves where a picture goes by its path (the notification icon). The
// pixels file holds the same picture as the PNG decodes to, ready to be shown:
// width, height and QImage format as 32-bit little-endian numbers, then the rows.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>

namespace {

bool WriteNumber(QFile& file, quint32 value) {
  const quint32 little = qToLittleEndian(value);
  return file.write(reinterpret_cast<const char*>(&little), sizeof little) == sizeof little;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: render_picture <picture.svg> <picture.png> <picture.pixels> <width> <height>\n");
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
  reader.setScaledSize(QSize(std::atoi(argv[4]), std::atoi(argv[5])));
  const QImage rendered = reader.read();
  if (rendered.isNull()) {
    std::fprintf(stderr, "render_picture: cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
    return 1;
  }
  const QString png = QString::fromLocal8Bit(argv[2]);
  if (!rendered.save(png, "PNG")) {
    std::fprintf(stderr, "render_picture: cannot write %s\n", argv[2]);
    return 1;
  }
  const QImage decoded(png, "PNG");
  QFile pixels(QString::fromLocal8Bit(argv[3]));
  bool written = !decoded.isNull() && decoded.depth() == 32 && pixels.open(QIODevice::WriteOnly) &&
                 WriteNumber(pixels, static_cast<quint32>(decoded.width())) &&
                 WriteNumber(pixels, static_cast<quint32>(decoded.height())) &&
                 WriteNumber(pixels, static_cast<quint32>(decoded.format()));
  for (int row = 0; written && row < decoded.height(); ++row) {
    const auto length = static_cast<qint64>(decoded.width()) * 4;
    written = pixels.write(reinterpret_cast<const char*>(decoded.constScanLine(row)), length) == length;
  }
  if (!written) {
    std::fprintf(stderr, "render_picture: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
