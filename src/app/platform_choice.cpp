#include "app/platform_choice.h"

#include "app/command_line.h"
#include "platform/qt/qt_language.h"

namespace brellix {

const bool kPlatformChoiceOffered = true;

std::string_view PlatformName(PlatformKind kind) {
  return kind == PlatformKind::Wayland ? kPlatformNames[1] : kPlatformNames[0];
}

std::optional<PlatformKind> PlatformFromName(std::string_view name) {
  if (name == kPlatformNames[0]) return PlatformKind::X11;
  if (name == kPlatformNames[1]) return PlatformKind::Wayland;
  return std::nullopt;
}

PlatformChoice ChoosePlatform(std::string_view forcedName, const char* waylandDisplay) {
  if (!forcedName.empty()) {
    if (std::optional<PlatformKind> forced = PlatformFromName(forcedName)) return {*forced, {}};
    return {PlatformKind::X11,
            BRELLIX_REASON("brellix::CommandLine",
                           "不明なﾌﾟﾗｯﾄﾌｫｰﾑです (x11 か wayland) / unknown platform (x11 or wayland): %1")
                .With(TerminalSafe(forcedName))};
  }
  const bool wayland = waylandDisplay != nullptr && *waylandDisplay != '\0';
  return {wayland ? PlatformKind::Wayland : PlatformKind::X11, {}};
}

std::string PlatformHelp(PlatformKind sessionPlatform) {
  // %1 the platform's name.
  return ReasonString(
      BRELLIX_REASON(
          "brellix::CommandLine",
          "\nﾌﾟﾗｯﾄﾌｫｰﾑ / platforms:\n"
          "  x11         X ｻｰﾊﾞｰでｷｰの状態を読み、XTest で入力します / X server key state, typing through XTest\n"
          "  wayland     入力ﾃﾞﾊﾞｲｽ (/dev/input) でｷｰの状態を読み、仮想ｷｰﾎﾞｰﾄﾞかﾎﾟｰﾀﾙで入力します /\n"
          "              key state from /dev/input, typing through a virtual keyboard or the desktop portal\n"
          "このｾｯｼｮﾝでは %1 を使います / this session would use: %1\n")
          .With(std::string(PlatformName(sessionPlatform))));
}

}  // namespace brellix
