#include "app/command_line.h"

#include "platform/qt/qt_language.h"

namespace brellix {
namespace {

constexpr char kContext[] = "brellix::CommandLine";
const char* const kUsageHead = QT_TRANSLATE_NOOP(
    "brellix::CommandLine",
    "使い方 / usage: brellix [ｵﾌﾟｼｮﾝ / options]\n"
    "Ctrl ｷｰ、Shift ｷｰ、左ﾏｳｽ ﾎﾞﾀﾝで打つﾓｰﾙｽ符号で文字を入力します。\n"
    "Types into the focused application by Morse code keyed on Ctrl, Shift or the left mouse button.\n\n");

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const CommandLineOption* option = nullptr;
    for (const CommandLineOption& candidate : kCommandLineOptions) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) {
      line.error = BRELLIX_REASON("brellix::CommandLine", "不明なｵﾌﾟｼｮﾝです / unknown option: %1")
                       .With(std::string(argument));
      return line;
    }
    if (option->valueName == nullptr) {
      if (equals != std::string_view::npos) {
        line.error =
            BRELLIX_REASON("brellix::CommandLine", "このｵﾌﾟｼｮﾝは値を取りません / this option takes no value: %1")
                .With(std::string(argument));
        return line;
      }
      line.*(option->flag) = true;
    } else if (equals != std::string_view::npos) {
      line.*(option->value) = std::string(argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      line.*(option->value) = arguments[++i];
    } else {
      line.error =
          BRELLIX_REASON("brellix::CommandLine", "値がありません / missing value: %1").With(std::string(argument));
      return line;
    }
  }
  if (!line.language.empty() && !LanguageFromName(line.language)) {
    line.error = BRELLIX_REASON("brellix::CommandLine", "不明な言語です (ja か en) / unknown language (ja or en): %1")
                     .With(line.language);
  }
  return line;
}

std::string UsageText() {
  std::string text = Translate(kContext, kUsageHead).toStdString();
  for (const CommandLineOption& option : kCommandLineOptions) {
    std::string name(option.name);
    if (option.valueName != nullptr) name += std::string("=") + option.valueName;
    text += "  " + name + std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') +
            Translate(kContext, option.description).toStdString() + "\n";
  }
  return text;
}

}  // namespace brellix
