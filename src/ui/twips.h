#pragma once
// Window measures are given in twips, 1/1440 inch; the screen's logical DPI turns
// them into pixels (15 twips a pixel at 96 DPI).

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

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

// Places a window's controls from their places in twips, at the logical DPI of
// the screen the window is on.
class TwipsPlacer {
 public:
  explicit TwipsPlacer(const QWidget* window);

  // A new control of type W in `parent`, named and placed.
  template <typename W>
  W* Make(QWidget* parent, const char* name, const TwipsPlace& place) const {
    return Put(new W(parent), name, place);
  }
  // Names and places a control made elsewhere.
  template <typename W>
  W* Put(W* widget, const char* name, const TwipsPlace& place) const {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(Rect(place));
    return widget;
  }
  // A place in pixels.
  QRect Rect(const TwipsPlace& place) const { return TwipsToPixels(place, dpiX_, dpiY_); }
  // A size in pixels.
  QSize Size(int widthTwips, int heightTwips) const {
    return QSize(TwipsToPixels(widthTwips, dpiX_), TwipsToPixels(heightTwips, dpiY_));
  }

 private:
  double dpiX_;
  double dpiY_;
};

}  // namespace brellix
