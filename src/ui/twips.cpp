#include "ui/twips.h"

#include <cmath>

namespace brellix {

int TwipsToPixels(int twips, double dotsPerInch) {
  return static_cast<int>(std::lround(twips * dotsPerInch / kTwipsPerInch));
}

QRect TwipsToPixels(int left, int top, int width, int height, double dpiX, double dpiY) {
  return QRect(TwipsToPixels(left, dpiX), TwipsToPixels(top, dpiY), TwipsToPixels(width, dpiX),
               TwipsToPixels(height, dpiY));
}

}  // namespace brellix
