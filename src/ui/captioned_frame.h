#pragma once
// The windows' common controls: a frame as the dialogs' places expect it (a plain
// container whose controls are placed from its top left corner, with an etched
// border that starts half a line down and the caption lying on the border's top
// edge), and a push button.

#include <QString>
#include <string_view>

#include "ui/twips.h"

class QPushButton;
class QWidget;

namespace brellix {

// A UTF-8 text as Qt shows it.
QString Text(std::string_view utf8);

// Makes the frame at `place` in `parent`; the caption is a label named
// "<name>Caption", 120 twips from the frame's left edge.
QWidget* MakeCaptionedFrame(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place,
                            const QString& caption);

// Makes the push button at `place` in `parent`, with a tooltip when one is given.
QPushButton* MakeButton(const TwipsPlacer& at, QWidget* parent, const char* name, const TwipsPlace& place,
                        const QString& caption, const QString& tooltip = {});

}  // namespace brellix
