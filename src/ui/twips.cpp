/*
 * Converts twips to pixels; the rectangle forms all go through the single-length one, so they
 * round alike.
 */
#include "ui/twips.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace brellix {

int TwipsToPixels(int twips, double dotsPerInch) {
  // The double factor prevents integer division: 100 twips at 96 DPI give 6.67, hence 7.
  return static_cast<int>(std::lround(twips * dotsPerInch / kTwipsPerInch));
}

QRect TwipsToPixels(int left, int top, int width, int height, double dpiX, double dpiY) {
  return QRect(TwipsToPixels(left, dpiX), TwipsToPixels(top, dpiY), TwipsToPixels(width, dpiX),
               TwipsToPixels(height, dpiY));
}

QRect TwipsToPixels(const TwipsPlace& place, double dpiX, double dpiY) {
  return TwipsToPixels(place.left, place.top, place.width, place.height, dpiX, dpiY);
}

// The DPI is read once, here; a later change of screen leaves it as it was.
TwipsPlacer::TwipsPlacer(const QWidget* window)
    : dpiX_(window->screen()->logicalDotsPerInchX()), dpiY_(window->screen()->logicalDotsPerInchY()) {}

}  // namespace brellix
