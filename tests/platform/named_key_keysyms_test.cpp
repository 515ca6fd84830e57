// The keysym of every named key, checked against xkbcommon's names for them,
// and the keysyms the X11 and Wayland typers name the keys of a send with.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <string>
#include <vector>

#include "platform/key_stroke.h"
#include "platform/keysyms.h"
#include "platform/send_plan.h"

namespace brellix {
namespace {

struct Row {
  NamedKey key;
  const char* keysymName;
};

const Row kRows[] = {
    {NamedKey::Backspace, "BackSpace"}, {NamedKey::Break, "Break"},       {NamedKey::CapsLock, "Caps_Lock"},
    {NamedKey::Delete, "Delete"},       {NamedKey::Down, "Down"},         {NamedKey::End, "End"},
    {NamedKey::Enter, "Return"},        {NamedKey::Escape, "Escape"},     {NamedKey::Help, "Help"},
    {NamedKey::Home, "Home"},           {NamedKey::Insert, "Insert"},     {NamedKey::Left, "Left"},
    {NamedKey::NumLock, "Num_Lock"},    {NamedKey::PageDown, "Next"},     {NamedKey::PageUp, "Prior"},
    {NamedKey::PrintScreen, "Print"},   {NamedKey::Right, "Right"},       {NamedKey::ScrollLock, "Scroll_Lock"},
    {NamedKey::Tab, "Tab"},             {NamedKey::Up, "Up"},             {NamedKey::F1, "F1"},
    {NamedKey::F2, "F2"},               {NamedKey::F3, "F3"},             {NamedKey::F4, "F4"},
    {NamedKey::F5, "F5"},               {NamedKey::F6, "F6"},             {NamedKey::F7, "F7"},
    {NamedKey::F8, "F8"},               {NamedKey::F9, "F9"},             {NamedKey::F10, "F10"},
    {NamedKey::F11, "F11"},             {NamedKey::F12, "F12"},           {NamedKey::F13, "F13"},
    {NamedKey::F14, "F14"},             {NamedKey::F15, "F15"},           {NamedKey::F16, "F16"},
    {NamedKey::Add, "KP_Add"},          {NamedKey::Subtract, "KP_Subtract"}, {NamedKey::Multiply, "KP_Multiply"},
    {NamedKey::Divide, "KP_Divide"},
};

TEST(NamedKeyKeysym, EveryNamedKeyHasTheKeysymOfItsName) {
  static_assert(std::size(kRows) == static_cast<std::size_t>(NamedKey::Divide) + 1);
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(NamedKeyName(row.key)) + " as " + row.keysymName);
    const xkb_keysym_t expected = xkb_keysym_from_name(row.keysymName, XKB_KEYSYM_NO_FLAGS);
    ASSERT_NE(expected, XKB_KEY_NoSymbol);
    EXPECT_EQ(NamedKeyKeysym(row.key), expected);
  }
}

TEST(PlannedKeysym, CharactersGetTheirLegacyOrUnicodeKeysymAndNamedKeysTheirs) {
  const SendPlan plan = PlanSend({KeyStroke::Char(U'a'), KeyStroke::Char(U'\r'), KeyStroke::Char(U'\n'),
                                  KeyStroke::Char(U'\n'), KeyStroke::Char(U'ア'), KeyStroke::Char(U'ｱ'),
                                  KeyStroke::Char(U'あ'), KeyStroke::Named(NamedKey::Tab, kShiftBit)});
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  std::vector<std::uint32_t> keysyms;
  for (const PlannedKey& key : plan.keys) keysyms.push_back(PlannedKeysym(key));
  const std::vector<std::uint32_t> expected = {
      0x61, 0xff0d, 0xff0d,
      0x4b1,  // the legacy kana keysym, which keymaps with kana carry
      0x100ff71, 0x1003042, 0xff09,
  };
  EXPECT_EQ(keysyms, expected);
  // A character on no key has no keysym; the control characters a text carries are their keys.
  EXPECT_EQ(CharacterKeysym(U'\x01'), 0U);
  EXPECT_EQ(CharacterKeysym(static_cast<char32_t>(0xDC00)), 0U);
  EXPECT_EQ(CharacterKeysym(U'\t'), 0xff09U);
  EXPECT_EQ(CharacterKeysym(U'\b'), 0xff08U);
}

}  // namespace
}  // namespace brellix
