#pragma once
// A frame as the dialogs' places expect it: a plain container whose controls are
// placed from its top left corner, with an etched border that starts half a line
// down and the caption lying on the border's top edge.

#include <QString>

class QRect;
class QWidget;

namespace brellix {

// Makes the frame at `place` in `parent`; the caption is a label named
// "<name>Caption", `captionIndent` pixels from the frame's left edge.
QWidget* MakeCaptionedFrame(QWidget* parent, const char* name, const QRect& place, const QString& caption,
                            int captionIndent);

}  // namespace brellix
