#include "platform/qt/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace brellix {
namespace {

// The program's own catalogue, built into the program.
constexpr char kEnglishCatalogue[] = ":/i18n/brellix_en.qm";
// Qt's catalogue of its own texts (the text boxes' context menus), where the
// desktop has it; the program's Japanese does not depend on it.
constexpr char kQtJapaneseCatalogue[] = "qtbase_ja";

struct Chosen {
  Language language = Language::Japanese;
  std::unique_ptr<QTranslator> program;  // English only
  std::unique_ptr<QTranslator> qt;       // Japanese only
  bool installed = false;
};

Chosen& State() {
  static Chosen chosen;
  return chosen;
}

void Uninstall(Chosen& chosen) {
  if (chosen.installed && QCoreApplication::instance() != nullptr) {
    if (chosen.program) QCoreApplication::removeTranslator(chosen.program.get());
    if (chosen.qt) QCoreApplication::removeTranslator(chosen.qt.get());
  }
  chosen.installed = false;
}

}  // namespace

std::optional<Language> LanguageFromName(std::string_view name) {
  if (name == "ja") return Language::Japanese;
  if (name == "en") return Language::English;
  return std::nullopt;
}

bool ChooseLanguage(Language language) {
  Chosen& chosen = State();
  Uninstall(chosen);
  chosen.program.reset();
  chosen.qt.reset();
  chosen.language = Language::Japanese;
  bool loaded = true;
  if (language == Language::English) {
    auto program = std::make_unique<QTranslator>();
    loaded = program->load(QString::fromLatin1(kEnglishCatalogue));
    if (loaded) {
      chosen.program = std::move(program);
      chosen.language = Language::English;
    }
  } else {
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QString::fromLatin1(kQtJapaneseCatalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      chosen.qt = std::move(qt);
    }
  }
  if (QCoreApplication::instance() != nullptr) InstallChosenLanguage();
  return loaded;
}

void InstallChosenLanguage() {
  Chosen& chosen = State();
  if (chosen.installed || QCoreApplication::instance() == nullptr) return;
  if (chosen.program) QCoreApplication::installTranslator(chosen.program.get());
  if (chosen.qt) QCoreApplication::installTranslator(chosen.qt.get());
  chosen.installed = true;
}

Language ChosenLanguage() { return State().language; }

QString Translate(const char* context, const char* sourceText) {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::translate(context, sourceText);
  const Chosen& chosen = State();
  if (chosen.program) {
    const QString translated = chosen.program->translate(context, sourceText);
    if (!translated.isEmpty()) return translated;
  }
  return QString::fromUtf8(sourceText);
}

std::string ReasonString(const Reason& reason) {
  const std::string pattern =
      reason.context() != nullptr ? Translate(reason.context(), reason.text().c_str()).toStdString() : reason.text();
  if (reason.arguments().empty()) return pattern;
  std::vector<std::string> arguments;
  arguments.reserve(reason.arguments().size());
  for (const Reason& argument : reason.arguments()) arguments.push_back(ReasonString(argument));
  return FillArguments(pattern, arguments);
}

QString ReasonText(const Reason& reason) { return QString::fromStdString(ReasonString(reason)); }

}  // namespace brellix
