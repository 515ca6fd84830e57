#pragma once
// Which desktop platform the program runs on: X11 (polling and XTest through
// the X server) or Wayland (the kernel's input devices, and a virtual keyboard
// or the desktop portal). Chosen from the session, or forced on the command line.

#include <optional>
#include <string>
#include <string_view>

#include "platform/reason.h"

namespace brellix {

enum class PlatformKind { X11, Wayland, Windows };

// Whether this build offers a choice of platform (--platform); Windows has one platform only.
extern const bool kPlatformChoiceOffered;

// The names --platform takes, in the order --help lists them.
inline constexpr std::string_view kPlatformNames[] = {"x11", "wayland"};

std::string_view PlatformName(PlatformKind kind);
// The platform of a --platform value; nothing for a name that is not one.
std::optional<PlatformKind> PlatformFromName(std::string_view name);

struct PlatformChoice {
  PlatformKind kind = PlatformKind::X11;
  Reason error;  // why the forced name was refused; empty when it was not
};

// The forced name when one is given; otherwise Wayland in a session with a
// Wayland display, X11 in any other (without a display the X11 platform says so).
// On Windows, Windows.
PlatformChoice ChoosePlatform(std::string_view forcedName, const char* waylandDisplay);

// The lines --help adds after the options: the platforms and the one this
// session would use, in the chosen language; nothing where there is no choice.
std::string PlatformHelp(PlatformKind sessionPlatform);

}  // namespace brellix
