#pragma once
// The program's command line: a table of options, each one entry, read before
// anything needs a display.

#include <QtGlobal>
#include <span>
#include <string>
#include <string_view>

#include "platform/reason.h"

namespace brellix {

struct CommandLine {
  bool help = false;     // print the usage and end
  bool version = false;  // print the version line and end
  bool start = false;    // start keying as soon as the window has loaded
  std::string platform;  // the platform forced by --platform; empty to take the session's
  std::string language;  // the language chosen by --language; empty for Japanese
  Reason error;          // why the command line was refused; empty when it was not
};

// One option: its name, the name of its value (null for an option without one),
// a line of description (a text of the catalogue), the field it sets, and whether
// it is there only where the build offers a choice of platform.
struct CommandLineOption {
  std::string_view name;
  const char* valueName;
  const char* description;
  bool CommandLine::*flag;
  std::string CommandLine::*value;
  bool platformChoice = false;
};

inline constexpr CommandLineOption kCommandLineOptions[] = {
    {"--help", nullptr, QT_TRANSLATE_NOOP("brellix::CommandLine", "この説明を表示して終了します / show this help and exit"),
     &CommandLine::help, nullptr},
    {"--version", nullptr, QT_TRANSLATE_NOOP("brellix::CommandLine", "ﾊﾞｰｼﾞｮﾝを表示して終了します / show the version and exit"),
     &CommandLine::version, nullptr},
    {"--start", nullptr,
     QT_TRANSLATE_NOOP("brellix::CommandLine", "起動してすぐに入力を開始します / start keying at once (for autostart)"),
     &CommandLine::start, nullptr},
    {"--platform", "x11|wayland",
     QT_TRANSLATE_NOOP("brellix::CommandLine", "ﾌﾟﾗｯﾄﾌｫｰﾑを指定します (下記) / use this platform (below)"), nullptr,
     &CommandLine::platform, true},
    {"--language", "ja|en",
     QT_TRANSLATE_NOOP("brellix::CommandLine", "表示の言語を指定します (既定は ja) / show the texts in this language (en: English)"),
     nullptr, &CommandLine::language},
};

// Reads the arguments after the program's name. An option with a value takes it
// as "--name=value" or as the next argument. Anything else is refused, and so are
// an empty value, an option given twice and a language that is not one of --language's.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

// An outside string (an argument, a display's name) as a message may show it on
// a terminal: every byte of a control character (ESC, CSI, a line break) and every
// byte that is not UTF-8 as \xHH, a backslash doubled; the rest unchanged.
std::string TerminalSafe(std::string_view text);

// The text --help prints, in the chosen language: the options this build offers.
std::string UsageText();

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // no display, or a running copy that does not answer
inline constexpr int kExitUsage = 2;

}  // namespace brellix
