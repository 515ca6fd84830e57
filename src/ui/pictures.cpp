#include "ui/pictures.h"

#include <QGuiApplication>
#include <QImageReader>

namespace brellix {
namespace {

// The sizes the X11 platform hands a window manager for an icon without sizes of its own.
constexpr int kIconSides[] = {16, 32, 64, 128};

}  // namespace

QPixmap PicturePixmap(const QString& path, const QSize& size) {
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  QImageReader reader(path);
  QSize fitted = reader.size();
  if (!fitted.isValid()) return {};
  fitted.scale(size, Qt::KeepAspectRatio);
  reader.setScaledSize(fitted * ratio);
  QPixmap pixmap = QPixmap::fromImage(reader.read());
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon PictureIcon(const QString& path) {
  QIcon icon;
  for (const int side : kIconSides) icon.addPixmap(PicturePixmap(path, QSize(side, side)));
  return icon;
}

}  // namespace brellix
