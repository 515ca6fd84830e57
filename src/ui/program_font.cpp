/*
 * Sets the application-wide default font from two face names and a point size.
 */
#include "ui/program_font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace brellix {
namespace {

constexpr int kProgramFontPoints = 9;

}  // namespace

void UseProgramFont() {
  // The second family serves where the first is missing.
  QApplication::setFont(QFont(QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")},
                              kProgramFontPoints));
}

}  // namespace brellix
