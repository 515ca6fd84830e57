#include "app/command_line.h"

#include <cstdio>

#include "app/platform_choice.h"
#include "platform/qt/qt_language.h"
#include "platform/utf8.h"

namespace brellix {
namespace {

constexpr char kContext[] = "brellix::CommandLine";
const char* const kUsageHead = QT_TRANSLATE_NOOP(
    "brellix::CommandLine",
    "使い方 / usage: brellix [ｵﾌﾟｼｮﾝ / options]\n"
    "Ctrl ｷｰ、Shift ｷｰ、左ﾏｳｽ ﾎﾞﾀﾝで打つﾓｰﾙｽ符号で文字を入力します。\n"
    "Types into the focused application by Morse code keyed on Ctrl, Shift or the left mouse button.\n\n");

// An option of the table that this build takes.
bool Offered(const CommandLineOption& option) { return !option.platformChoice || kPlatformChoiceOffered; }

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  bool given[std::size(kCommandLineOptions)] = {};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    std::size_t index = std::size(kCommandLineOptions);
    for (std::size_t candidate = 0; candidate < std::size(kCommandLineOptions); ++candidate) {
      if (kCommandLineOptions[candidate].name == name && Offered(kCommandLineOptions[candidate])) index = candidate;
    }
    if (index == std::size(kCommandLineOptions)) {
      line.error = BRELLIX_REASON("brellix::CommandLine", "不明なｵﾌﾟｼｮﾝです / unknown option: %1")
                       .With(TerminalSafe(argument));
      return line;
    }
    const CommandLineOption& option = kCommandLineOptions[index];
    // A second value would silently win over the first: which one the user meant is not known.
    if (given[index]) {
      line.error = BRELLIX_REASON("brellix::CommandLine",
                                  "ｵﾌﾟｼｮﾝが 2 回指定されています / option given more than once: %1")
                       .With(std::string(option.name));
      return line;
    }
    given[index] = true;
    if (option.valueName == nullptr) {
      if (equals != std::string_view::npos) {
        line.error =
            BRELLIX_REASON("brellix::CommandLine", "このｵﾌﾟｼｮﾝは値を取りません / this option takes no value: %1")
                .With(TerminalSafe(argument));
        return line;
      }
      line.*(option.flag) = true;
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    }
    // An empty value names nothing; taken as "not given" it would start the program unasked.
    if (value.empty()) {
      line.error =
          BRELLIX_REASON("brellix::CommandLine", "値がありません / missing value: %1").With(std::string(option.name));
      return line;
    }
    line.*(option.value) = std::string(value);
  }
  if (!line.language.empty() && !LanguageFromName(line.language)) {
    line.error = BRELLIX_REASON("brellix::CommandLine", "不明な言語です (ja か en) / unknown language (ja or en): %1")
                     .With(TerminalSafe(line.language));
  }
  return line;
}

std::string TerminalSafe(std::string_view text) {
  std::string shown;
  const auto escape = [&shown](std::string_view bytes) {
    for (const char byte : bytes) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(byte));
      shown += hex;
    }
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char read = ReadUtf8Char(text, pos);
    if (read.error != Utf8Error::None) {
      // One byte at a time: the next may begin a character of its own.
      escape(text.substr(pos, 1));
      ++pos;
      continue;
    }
    const std::string_view bytes = text.substr(pos, read.length);
    pos += read.length;
    // C0, DEL and C1 controls: a terminal acts on them (ESC and CSI begin its commands).
    const bool control = read.character < 0x20 || (read.character >= 0x7F && read.character < 0xA0);
    if (control) {
      escape(bytes);
    } else if (read.character == U'\\') {
      shown += "\\\\";  // so that an escape shown stands only for a byte escaped
    } else {
      shown += bytes;
    }
  }
  return shown;
}

std::string UsageText() {
  std::string text = Translate(kContext, kUsageHead).toStdString();
  for (const CommandLineOption& option : kCommandLineOptions) {
    if (!Offered(option)) continue;
    std::string name(option.name);
    if (option.valueName != nullptr) name += std::string("=") + option.valueName;
    text += "  " + name + std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') +
            Translate(kContext, option.description).toStdString() + "\n";
  }
  return text;
}

}  // namespace brellix
