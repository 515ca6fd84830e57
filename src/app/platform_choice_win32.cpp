// Windows has one platform: there is nothing to choose and nothing to list.
#include "app/platform_choice.h"

namespace brellix {

const bool kPlatformChoiceOffered = false;

std::string_view PlatformName(PlatformKind) { return "windows"; }

std::optional<PlatformKind> PlatformFromName(std::string_view) { return std::nullopt; }

// --platform is not taken on Windows, so no name is ever forced.
PlatformChoice ChoosePlatform(std::string_view, const char*) { return {PlatformKind::Windows, {}}; }

std::string PlatformHelp(PlatformKind) { return {}; }

}  // namespace brellix
