#pragma once
// The language of every text the program shows. Japanese is the source language
// of the texts and the default on every locale; English comes from the program's
// catalogue, built into the program. A command-line option chooses.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/reason.h"

namespace brellix {

enum class Language { Japanese, English };

// The language a name on the command line gives: "ja" or "en".
std::optional<Language> LanguageFromName(std::string_view name);

// Chooses the language of the texts from now on; false when its catalogue cannot
// be loaded (the texts then stay Japanese). Before the application object exists,
// the choice serves Translate; InstallChosenLanguage then hands it to Qt's tr().
bool ChooseLanguage(Language language);
void InstallChosenLanguage();
Language ChosenLanguage();

// A text of the catalogue in the chosen language, with or without the application object.
QString Translate(const char* context, const char* sourceText);

// A reason in the chosen language, its arguments filled in.
QString ReasonText(const Reason& reason);
// The same as UTF-8, for the platform interfaces that take text.
std::string ReasonString(const Reason& reason);

}  // namespace brellix
