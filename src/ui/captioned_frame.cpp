/*
 * Builds framed groups and push buttons at places given in twips, with a frame's border and
 * caption as its own child widgets.
 */
#include "ui/captioned_frame.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace brellix {
namespace {

constexpr int kCaptionIndentTwips = 120;

}  // namespace

// The length is passed because a string_view need not end in a zero byte.
QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QWidget* MakeCaptionedFrame(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place,
                            const QString& caption) {
  auto* frame = at.Make<QWidget>(parent, name, place);
  // With a font height of 16 the border starts at 8 and is 8 shorter, so its bottom edge still
  // meets the frame's.
  const int halfLine = frame->fontMetrics().height() / 2;
  auto* border = new QFrame(frame);
  border->setFrameStyle(QFrame::Box | QFrame::Sunken);
  border->setGeometry(0, halfLine, frame->width(), frame->height() - halfLine);
  // Created after the border, so it stacks above it and its filled background can cover the line.
  auto* title = new QLabel(caption, frame);
  title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
  title->setAutoFillBackground(true);  // the border's line stops at the caption
  title->adjustSize();
  title->move(at.Size(kCaptionIndentTwips, 0).width(), 0);
  return frame;
}

QPushButton* MakeButton(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place,
                        const QString& caption, const QString& tooltip) {
  auto* button = at.Make<QPushButton>(parent, name, place);
  button->setText(caption);
  if (!tooltip.isEmpty()) button->setToolTip(tooltip);
  return button;
}

}  // namespace brellix
