// The portal sender on GNOME with ibus running, as GNOME runs it by default,
// typing into foot, which takes its keys through the input method: a capital
// keeps its Shift, whether the keymap's level or the stroke's own, and a key
// next to a capital does not take it, within one send and from one send to the next.
#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>

#include "gnome_desktop.h"
#include "portal_desktop_rig.h"

namespace brellix {
namespace {

using namespace portal_test;
using wayland_test::ConsentAnswerer;
using wayland_test::GnomeDesktop;

constexpr std::chrono::milliseconds kConsentTimeout{30000};

GnomeDesktop* desktop = nullptr;

// The strokes of the text's characters.
std::vector<KeyStroke> Strokes(const std::u32string& text) {
  std::vector<KeyStroke> strokes;
  for (char32_t c : text) strokes.push_back(KeyStroke::Char(c));
  return strokes;
}

TEST(PortalOnGnomeWithIbus, CapitalsAndTheirNeighboursArriveAsTyped) {
  ConsentAnswerer answerer(1);
  std::unique_ptr<PortalKeySender> sender = StartSender(kConsentTimeout);
  ASSERT_TRUE(answerer.Answered()) << "the consent dialog was not answered";
  ASSERT_NE(sender, nullptr);
  // As the program does: the session first, then the user brings up the target.
  desktop->StartTarget();
  // A key with a Shift of the stroke's own, as a Shift source gives it, and the key after it.
  const SendResult shifted = sender->Send({KeyStroke::Char(U'h', kShiftBit), KeyStroke::Char(U'i')});
  EXPECT_TRUE(shifted.ok) << shifted.reason;
  // One send of mixed case, then a lower case and a capital as sends of their own.
  for (const std::u32string& text : {std::u32string(U"aBcDe"), std::u32string(U"f"), std::u32string(U"G")}) {
    const SendResult sent = sender->Send(Strokes(text));
    EXPECT_TRUE(sent.ok) << sent.reason;
  }
  EXPECT_EQ(desktop->WaitForReceived("HiaBcDefG", std::chrono::seconds(10), kSettle), "HiaBcDefG");
}

}  // namespace
}  // namespace brellix

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  try {
    brellix::wayland_test::GnomeDesktop gnome(brellix::wayland_test::GnomeInputMethod::kIbus);
    QCoreApplication app(argc, argv);
    gnome.StartPortals();
    gnome.LeaveOverview();
    brellix::desktop = &gnome;
    return RUN_ALL_TESTS();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
