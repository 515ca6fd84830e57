#pragma once
// A frame as the dialogs' places expect it: a plain container whose controls are
// placed from its top left corner, with an etched border that starts half a line
// down and the caption lying on the border's top edge.

#include <QString>

#include "ui/twips.h"

class QWidget;

namespace brellix {

// Makes the frame at `place` in `parent`; the caption is a label named
// "<name>Caption", 120 twips from the frame's left edge.
QWidget* MakeCaptionedFrame(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place,
                            const QString& caption);

}  // namespace brellix
