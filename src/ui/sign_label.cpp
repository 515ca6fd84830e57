#include "ui/sign_label.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace brellix {
namespace {

const QChar kTonSign(0xFF65);
const QChar kTooSign(u'-');

// Sizes relative to the label's height: a ton is a round dot, a too a bar three
// dots long and a little thinner, with a gap of half a dot between signs.
constexpr double kDotOfHeight = 0.42;
constexpr double kBarThicknessOfDot = 0.7;
constexpr double kBarLengthOfDot = 3.0;
constexpr double kGapOfDot = 0.5;
constexpr double kSmallestDot = 4.0;

bool OnlySigns(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == kTonSign || c == kTooSign; });
}

}  // namespace

void SignLabel::paintEvent(QPaintEvent* event) {
  if (!OnlySigns(text())) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(foregroundRole()));
  const QRectF area = contentsRect();
  const double dot = std::max(kSmallestDot, std::round(area.height() * kDotOfHeight));
  const double middle = area.top() + area.height() / 2.0;
  double x = area.left() + 1.0;
  for (const QChar sign : text()) {
    if (sign == kTonSign) {
      painter.drawEllipse(QRectF(x, middle - dot / 2.0, dot, dot));
      x += dot;
    } else {
      const double thickness = dot * kBarThicknessOfDot;
      const QRectF bar(x, middle - thickness / 2.0, dot * kBarLengthOfDot, thickness);
      painter.drawRoundedRect(bar, thickness / 2.0, thickness / 2.0);
      x += bar.width();
    }
    x += dot * kGapOfDot;
  }
}

}  // namespace brellix
