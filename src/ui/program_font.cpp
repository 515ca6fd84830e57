#include "ui/program_font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace brellix {
namespace {

constexpr int kProgramFontPoints = 9;

}  // namespace

void UseProgramFont() {
  // The first face installed: the IPA faces the windows were laid out in, then
  // Windows' own Japanese UI faces (a Windows without the IPA fonts would
  // otherwise draw in Qt's default, a serif face).
  QApplication::setFont(QFont(QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                          QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo"),
                                          QStringLiteral("MS UI Gothic")},
                              kProgramFontPoints));
}

}  // namespace brellix
