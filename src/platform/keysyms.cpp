#include "platform/keysyms.h"

#include <xkbcommon/xkbcommon.h>

#include <array>

namespace brellix {
namespace {

// The keysyms of the named keys, in the order of NamedKey. The values are the X
// keyboard protocol's, which X11 and xkbcommon share.
constexpr std::array<std::uint32_t, 40> kNamedKeyKeysyms = {
    0xff08, 0xff6b, 0xffe5, 0xffff, 0xff54, 0xff57, 0xff0d, 0xff1b, 0xff6a, 0xff50,  // BackSpace … Home
    0xff63, 0xff51, 0xff7f, 0xff56, 0xff55, 0xff61, 0xff53, 0xff14, 0xff09, 0xff52,  // Insert … Up
    0xffbe, 0xffbf, 0xffc0, 0xffc1, 0xffc2, 0xffc3, 0xffc4, 0xffc5, 0xffc6, 0xffc7,  // F1 … F10
    0xffc8, 0xffc9, 0xffca, 0xffcb, 0xffcc, 0xffcd,                                  // F11 … F16
    0xffab, 0xffad, 0xffaa, 0xffaf,                                                  // the keypad's signs
};

}  // namespace

std::uint32_t NamedKeyKeysym(NamedKey key) { return kNamedKeyKeysyms.at(static_cast<std::size_t>(key)); }

std::uint32_t CharacterKeysym(char32_t c) {
  if (const auto named = CharacterNamedKey(c)) return NamedKeyKeysym(*named);
  if (OnNoKey(c)) return 0;
  // xkbcommon's table of legacy keysyms is the one X and Wayland clients read keys back with.
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

std::uint32_t PlannedKeysym(const PlannedKey& key) {
  return key.named ? NamedKeyKeysym(key.key) : CharacterKeysym(key.character);
}

}  // namespace brellix
