#include "ui/captioned_frame.h"

#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QWidget>

namespace brellix {

QWidget* MakeCaptionedFrame(QWidget* parent, const char* name, const QRect& place, const QString& caption,
                            int captionIndent) {
  auto* frame = new QWidget(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setGeometry(place);
  const int halfLine = frame->fontMetrics().height() / 2;
  auto* border = new QFrame(frame);
  border->setFrameStyle(QFrame::Box | QFrame::Sunken);
  border->setGeometry(0, halfLine, frame->width(), frame->height() - halfLine);
  auto* title = new QLabel(caption, frame);
  title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
  title->setAutoFillBackground(true);  // the border's line stops at the caption
  title->adjustSize();
  title->move(captionIndent, 0);
  return frame;
}

}  // namespace brellix
