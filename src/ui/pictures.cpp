#include "ui/pictures.h"

#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <QtEndian>

namespace brellix {
namespace {

constexpr qint64 kHeaderBytes = 12;  // width, height, QImage format

quint32 NumberAt(const uchar* data, int index) { return qFromLittleEndian<quint32>(data + 4 * index); }

}  // namespace

QIcon Picture(const char* path) {
  // ":/pictures/logo.png" has its pixels in ":/pictures/logo.pixels".
  QString pixelsPath = QString::fromUtf8(path);
  pixelsPath.replace(pixelsPath.lastIndexOf(QStringLiteral(".png")), 4, QStringLiteral(".pixels"));
  const QResource pixels(pixelsPath);
  if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression ||
      pixels.size() < kHeaderBytes) {
    return QIcon(QString::fromUtf8(path));
  }
  const uchar* data = pixels.data();
  const auto width = static_cast<int>(NumberAt(data, 0));
  const auto height = static_cast<int>(NumberAt(data, 1));
  const auto format = static_cast<QImage::Format>(NumberAt(data, 2));
  if (kHeaderBytes + qint64{width} * height * 4 != pixels.size()) return QIcon(QString::fromUtf8(path));
  // The image refers to the resource's bytes, which live as long as the program.
  const QImage image(data + kHeaderBytes, width, height, width * 4, format);
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace brellix
