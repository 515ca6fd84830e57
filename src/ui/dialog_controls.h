#pragma once
// The controls of the dialogs laid out by Qt's layouts (the sound and keying
// dialogs), made with their names, as the tests find them.

#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;

namespace brellix {

// A check box with its caption, checked or not.
QCheckBox* MakeNamedCheck(QWidget* parent, const char* name, const QString& caption, bool checked);

// A push button that Enter presses only when it is the default button.
QPushButton* MakeNamedButton(QWidget* parent, const char* name, const QString& caption);

}  // namespace brellix
