// The notification area going away while the window is in it, and the program's
// icon as a D-Bus status item (the kind xfce4-panel and KDE show), driven as such
// a host drives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "program_fixture.h"

namespace {

using brellix::e2e::Capture;
using brellix::e2e::ChildProcess;
using brellix::e2e::ProgramTest;
using brellix::e2e::WaitUntil;
namespace fs = std::filesystem;

constexpr auto kSettleTime = std::chrono::milliseconds(1500);

class TrayHostTest : public ProgramTest {
 protected:
  // A viewable top-level window captioned "Brellix" other than the main window: the version box.
  std::string VersionBox() const {
    static const std::regex line(R"re((0x[0-9a-f]+) "Brellix": \("brellix" "org\.brellix\.Brellix"\))re");
    const std::string tree = Tree();
    for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it) {
      const std::string id = (*it)[1].str();
      if (id != mainWindow_ && Viewable(id)) return id;
    }
    return {};
  }
  void DismissVersionBox() {
    const std::string box = VersionBox();
    ASSERT_FALSE(box.empty());
    X("xdotool windowfocus --sync " + box + " key Return");
    ASSERT_TRUE(WaitUntil([&] { return VersionBox().empty(); })) << "the version box did not close";
  }
};

TEST_F(TrayHostTest, TheWindowComesBackWhenTheTrayGoesAndStaysWhenATrayComesLater) {
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return InNotificationArea(); }));
  tray_.Stop();
  EXPECT_TRUE(WaitUntil([&] { return Viewable(mainWindow_); }, std::chrono::seconds(3)))
      << "the window stayed hidden without a notification area";

  ASSERT_TRUE(StartTrayer());
  std::this_thread::sleep_for(kSettleTime);
  EXPECT_TRUE(Viewable(mainWindow_));
  EXPECT_FALSE(TrayIcon().has_value()) << "the icon moved into the new tray by itself";

  // Menu_Icon reads "ﾀｽｸﾊﾞｰに入れる(&I)" again: it moves the window into the new tray.
  EXPECT_TRUE(ChooseFromMainMenu("i", [&] { return InNotificationArea(); }));
}

class StatusItemTest : public TrayHostTest {
 protected:
  void SetUp() override {
    TrayHostTest::SetUp();
    if (HasFatalFailure()) return;
    bus_ = "unix:path=" + (folder_ / "bus").string();
    busDaemon_ = ChildProcess::Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus_});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder_ / "bus"); })) << "no session bus";
    host_ = ChildProcess::Spawn({BRELLIX_STATUS_ITEM_HOST}, {"DBUS_SESSION_BUS_ADDRESS=" + bus_});
    ASSERT_TRUE(WaitUntil([&] {
      return Bus("--dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                 "--method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher")
                 .find("true") != std::string::npos;
    })) << "the status-item host did not come up";

    // The program again, now on a desktop whose notification area is the status-item host.
    program_.Stop();
    program_ = StartProgram({}, {"DBUS_SESSION_BUS_ADDRESS=" + bus_});
    ASSERT_TRUE(WaitForMainWindow());
  }
  void TearDown() override {
    program_.Stop();
    host_.Stop();
    busDaemon_.Stop();
    TrayHostTest::TearDown();
  }
  std::string Bus(const std::string& arguments) const {
    return Capture("DBUS_SESSION_BUS_ADDRESS='" + bus_ + "' gdbus call --session " + arguments + " 2>&1");
  }
  // The bus name of the program's status item, once it has registered.
  std::string Item() const {
    static const std::regex name(R"re('([^']+)')re");
    const std::string items = Bus("--dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher "
                                  "--method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "
                                  "RegisteredStatusNotifierItems");
    std::smatch match;
    return std::regex_search(items, match, name) ? match[1].str() : std::string();
  }
  std::string CallItem(const std::string& item, const std::string& method) const {
    return Bus("--dest " + item + " --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem." +
               method + " 0 0");
  }
  // A right-click as xfce4-panel makes it: the item's menu is opened and its entry chosen.
  void ChooseVersionFromItemMenu(const std::string& item) {
    static const std::regex path(R"re(objectpath '([^']+)')re");
    std::smatch match;
    const std::string menu = Bus("--dest " + item + " --object-path /StatusNotifierItem --method "
                                 "org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu");
    ASSERT_TRUE(std::regex_search(menu, match, path)) << menu;
    const std::string menuPath = match[1].str();
    ASSERT_NE(menuPath, "/NO_DBUSMENU") << "the status item has no menu";
    Bus("--dest " + item + " --object-path " + menuPath + " --method com.canonical.dbusmenu.AboutToShow 0");
    const std::string layout = Bus("--dest " + item + " --object-path " + menuPath +
                                   " --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'");
    static const std::regex entry("\\((\\d+), \\{[^}]*'label': <'ﾊﾞｰｼﾞｮﾝ情報\\(_V\\)'>");
    ASSERT_TRUE(std::regex_search(layout, match, entry)) << layout;
    Bus("--dest " + item + " --object-path " + menuPath + " --method com.canonical.dbusmenu.Event " +
        match[1].str() + " clicked '<0>' 0");
  }

  std::string bus_;
  ChildProcess busDaemon_;
  ChildProcess host_;
};

TEST_F(StatusItemTest, RightClickShowsTheVersionBoxAndLeftClickBringsTheWindowBack) {
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return !Viewable(mainWindow_) && !Item().empty(); }))
      << "the window did not move into the status-item host";
  const std::string item = Item();
  EXPECT_FALSE(TrayIcon().has_value());  // a status item, not an XEmbed icon in trayer

  ChooseVersionFromItemMenu(item);
  ASSERT_TRUE(WaitUntil([&] { return !VersionBox().empty(); })) << "the item's menu gave no version box";
  EXPECT_FALSE(Viewable(mainWindow_));
  DismissVersionBox();

  CallItem(item, "ContextMenu");  // hosts that ask the item itself (KDE without a menu)
  ASSERT_TRUE(WaitUntil([&] { return !VersionBox().empty(); })) << "ContextMenu gave no version box";
  EXPECT_FALSE(Viewable(mainWindow_));
  DismissVersionBox();

  CallItem(item, "Activate");
  EXPECT_TRUE(WaitUntil([&] { return Viewable(mainWindow_); })) << "Activate did not bring the window back";
}

TEST_F(StatusItemTest, TheWindowComesBackWhenTheStatusItemHostEnds) {
  ASSERT_TRUE(ChooseFromMainMenu("i", [&] { return !Viewable(mainWindow_) && !Item().empty(); }));
  host_.Stop();
  EXPECT_TRUE(WaitUntil([&] { return Viewable(mainWindow_); }, std::chrono::seconds(3)))
      << "the window stayed hidden after the status-item host ended";
}

}  // namespace
