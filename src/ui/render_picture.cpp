// Renders one of the program's SVG pictures when the program is built, so that
// the program itself loads no SVG renderer or image reader at start:
//   render_picture <picture.svg> <picture.png> <picture.pixels> <width> <height>
// The PNG serves where a picture goes by its path (the notification icon). The
// pixels file holds the same picture as the PNG decodes to, ready to be shown:
// width, height and QImage format as 32-bit little-endian numbers, then the rows.
//
//   render_picture --icon <picture.svg> <picture.ico> <size>...
// renders the picture square at each size into a Windows icon file, the
// program's icon on Windows: each size a 32-bit image with its alpha, as a
// bitmap up to 128 pixels and as PNG above (Windows' own form for 256).
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kLargestBitmapIcon = 128;  // larger sizes are stored as PNG

bool WriteNumber(QFile& file, quint32 value) {
  const quint32 little = qToLittleEndian(value);
  return file.write(reinterpret_cast<const char*>(&little), sizeof little) == sizeof little;
}

template <typename Number>
void Append(QByteArray& bytes, Number value) {
  const Number little = qToLittleEndian(value);
  bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// The picture at the size, or a null image with the reason written out.
QImage Render(const char* svg, int width, int height) {
  QImageReader reader(QString::fromLocal8Bit(svg));
  reader.setScaledSize(QSize(width, height));
  const QImage rendered = reader.read();
  if (rendered.isNull()) {
    std::fprintf(stderr, "render_picture: cannot read %s: %s\n", svg, qPrintable(reader.errorString()));
  }
  return rendered;
}

// One image of an icon file as a bitmap: its header (twice the height, for
// the colours and the mask below them), the rows bottom up as blue, green,
// red and alpha, then the mask of the transparent pixels, one bit each, its
// rows padded to 32 bits.
QByteArray IconBitmap(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int size = image.width();
  const int maskRow = ((size + 31) / 32) * 4;
  QByteArray bytes;
  Append<quint32>(bytes, 40);  // the header's size
  Append<qint32>(bytes, size);
  Append<qint32>(bytes, size * 2);
  Append<quint16>(bytes, 1);   // planes
  Append<quint16>(bytes, 32);  // bits a pixel
  Append<quint32>(bytes, 0);   // uncompressed
  Append<quint32>(bytes, static_cast<quint32>(size * size * 4 + maskRow * size));
  for (int i = 0; i < 4; ++i) Append<quint32>(bytes, 0);  // resolution, palette: none
  for (int row = size - 1; row >= 0; --row) {
    const auto* pixels = reinterpret_cast<const quint32*>(image.constScanLine(row));
    for (int x = 0; x < size; ++x) Append<quint32>(bytes, pixels[x]);  // 0xAARRGGBB
  }
  for (int row = size - 1; row >= 0; --row) {
    QByteArray mask(maskRow, '\0');
    for (int x = 0; x < size; ++x) {
      if (qAlpha(image.pixel(x, row)) < 128) mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
    }
    bytes.append(mask);
  }
  return bytes;
}

int RenderIcon(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: render_picture --icon <picture.svg> <picture.ico> <size>...\n");
    return 2;
  }
  std::vector<QByteArray> images;
  std::vector<int> sizes;
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 256) {
      std::fprintf(stderr, "render_picture: an icon's size is 1 to 256 pixels, not %s\n", argv[i]);
      return 2;
    }
    const QImage picture = Render(argv[2], size, size);
    if (picture.isNull()) return 1;
    QByteArray image;
    if (size <= kLargestBitmapIcon) {
      image = IconBitmap(picture);
    } else {
      QBuffer buffer(&image);
      buffer.open(QIODevice::WriteOnly);
      picture.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    }
    images.push_back(image);
    sizes.push_back(size);
  }
  // The directory: reserved, type 1 (an icon), the count, then an entry of 16 bytes an image.
  QByteArray file;
  Append<quint16>(file, 0);
  Append<quint16>(file, 1);
  Append<quint16>(file, static_cast<quint16>(images.size()));
  quint32 offset = static_cast<quint32>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    file.append(static_cast<char>(sizes[i] == 256 ? 0 : sizes[i]));  // width, 0 for 256
    file.append(static_cast<char>(sizes[i] == 256 ? 0 : sizes[i]));  // height
    file.append('\0');  // no palette
    file.append('\0');
    Append<quint16>(file, 1);   // planes
    Append<quint16>(file, 32);  // bits a pixel
    Append<quint32>(file, static_cast<quint32>(images[i].size()));
    Append<quint32>(file, offset);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) file.append(image);
  QFile out(QString::fromLocal8Bit(argv[3]));
  if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
    std::fprintf(stderr, "render_picture: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool icon = argc > 1 && std::strcmp(argv[1], "--icon") == 0;
  if (!icon && argc != 6) {
    std::fprintf(stderr, "usage: render_picture <picture.svg> <picture.png> <picture.pixels> <width> <height>\n"
                         "       render_picture --icon <picture.svg> <picture.ico> <size>...\n");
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
  if (icon) return RenderIcon(argc, argv);
  const QImage rendered = Render(argv[1], std::atoi(argv[4]), std::atoi(argv[5]));
  if (rendered.isNull()) return 1;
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
