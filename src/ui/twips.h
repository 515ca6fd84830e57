#pragma once
// Window measures are given in twips, 1/1440 inch; the screen's logical DPI turns
// them into pixels (15 twips a pixel at 96 DPI).

#include <QRect>

namespace brellix {

inline constexpr int kTwipsPerInch = 1440;

// A control's place in twips, relative to its container: left, top, width, height.
struct TwipsPlace {
  int left, top, width, height;
};

// The nearest whole number of pixels for a length in twips.
int TwipsToPixels(int twips, double dotsPerInch);

// A rectangle given in twips (left, top, width, height) in pixels, each axis with its own DPI.
QRect TwipsToPixels(int left, int top, int width, int height, double dpiX, double dpiY);
QRect TwipsToPixels(const TwipsPlace& place, double dpiX, double dpiY);

}  // namespace brellix
