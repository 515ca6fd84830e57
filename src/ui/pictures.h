#pragma once
// The program's pictures, drawn as SVG, rendered through Qt's SVG image reader:
// the first window then needs no icon engine of its own to be loaded.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace brellix {

// The picture at the largest size that fits `size` with its proportions kept,
// for the screen's pixel ratio.
QPixmap PicturePixmap(const QString& path, const QSize& size);

// The picture as an icon at the sizes a window manager is given.
QIcon PictureIcon(const QString& path);

}  // namespace brellix
