// The virtual keyboard into Chromium (Debian's, native on Wayland) under the
// test's own headless sway: a local page with a text area that logs every key
// event to the browser's log. A browser takes a key's code for its physical
// meaning as well as its keysym; the text must arrive as text, and no
// character may come on the code of Escape, Backspace, Tab or Enter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "platform/utf8.h"
#include "platform/wayland/virtual_keyboard_sender.h"
#include "sway_desktop.h"

namespace brellix {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// As many ideographs as leave some without a code of their own.
constexpr char32_t kIdeographs = 60;

constexpr const char* kPage = R"(<!doctype html><html><body>
<p>Brellix</p>
<textarea id="t" autofocus rows="10" cols="60"></textarea>
<script>
const t = document.getElementById('t');
t.addEventListener('keydown', e => console.log('KEYDOWN ' + JSON.stringify(e.key) + ' ' + e.code + ' ' + e.shiftKey));
t.addEventListener('input', () => console.log('VALUE ' + JSON.stringify(t.value)));
let painted = false;
const ready = () => { if (painted && document.hasFocus() && document.activeElement === t) console.log('READY'); };
new PerformanceObserver(list => {
  if (list.getEntriesByName('first-contentful-paint').length > 0) { painted = true; ready(); }
}).observe({type: 'paint', buffered: true});
t.addEventListener('focus', ready);
window.addEventListener('focus', ready);
window.onload = () => { t.focus(); ready(); };
</script></body></html>)";

// A folder of the test's own for the page, the browser's profile and its log.
class BrowserFolder {
 public:
  BrowserFolder() {
    char pattern[] = "/tmp/brellix-chromium-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::ofstream(folder_ / "page.html") << kPage;
    fs::create_directory(folder_ / "run");
    fs::permissions(folder_ / "run", fs::perms::owner_all);
  }
  ~BrowserFolder() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const fs::path& Path() const { return folder_; }
  std::string Log() const { return e2e::ReadWholeFile(folder_ / "log"); }

 private:
  fs::path folder_;
};

// Polls the log until it holds the text; false after the limit.
bool LogHolds(const BrowserFolder& folder, const std::string& text, std::chrono::seconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  while (folder.Log().find(text) == std::string::npos) {
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(ChromiumKeys, TextArrivesAsTextAndNoCharacterComesOnAnEditingOrControlKeysCode) {
  wayland_test::SwayDesktop desktop;
  auto opened = VirtualKeyboardSender::Open(desktop.SocketPath());
  ASSERT_TRUE(opened.sender) << opened.error;
  BrowserFolder folder;
  const std::string command =
      "exec chromium --ozone-platform=wayland --no-sandbox --disable-gpu --no-first-run --password-store=basic "
      "--enable-logging=stderr --user-data-dir='" + (folder.Path() / "profile").string() + "' 'file://" +
      (folder.Path() / "page.html").string() + "' 2>'" + (folder.Path() / "log").string() + "'";
  e2e::ChildProcess browser = e2e::ChildProcess::Spawn(
      {"/bin/sh", "-c", command},
      {"WAYLAND_DISPLAY=" + desktop.SocketPath(), "XDG_RUNTIME_DIR=" + (folder.Path() / "run").string(), "DISPLAY="});
  // The page takes keys once the browser's window has the keyboard, the text
  // area has the focus and the page has been painted: the browser drops the
  // keys that come before the new page's first paint, and the window may have
  // the keyboard well before.
  ASSERT_TRUE(LogHolds(folder, "\"READY\"", std::chrono::seconds(60))) << folder.Log();

  std::vector<KeyStroke> strokes = {KeyStroke::Char(U'a'), KeyStroke::Char(U'\\'), KeyStroke::Char(U'あ'),
                                    KeyStroke::Named(NamedKey::Enter), KeyStroke::Char(U'b'),
                                    KeyStroke::Named(NamedKey::Backspace), KeyStroke::Char(U'c')};
  // More distinct characters than a keymap has codes, so that some come on a
  // key's Shift level.
  std::string ideographs;
  for (char32_t c = U'\u4E00'; c < U'\u4E00' + kIdeographs; ++c) {
    strokes.push_back(KeyStroke::Char(c));
    AppendUtf8(ideographs, c);
  }
  const SendResult sent = opened.sender->Send(strokes);
  ASSERT_TRUE(sent.ok) << sent.reason;
  // The text area's value, as JSON in the log: a, \, あ, a line break, c, the ideographs.
  ASSERT_TRUE(LogHolds(folder, "VALUE \"a\\\\あ\\nc" + ideographs + "\"", std::chrono::seconds(10))) << folder.Log();

  // Every key's code, in order, as the page saw it.
  const std::string log = folder.Log();
  const std::regex keydown("KEYDOWN \"(.*?)\" (\\w+) (\\w+)");
  std::vector<std::pair<std::string, std::string>> keys;  // key, code
  int onShiftLevel = 0;  // characters typed under Shift, which never comes as a key of its own
  for (auto it = std::sregex_iterator(log.begin(), log.end(), keydown); it != std::sregex_iterator(); ++it) {
    keys.emplace_back((*it)[1].str(), (*it)[2].str());
    if ((*it)[3].str() == "true") ++onShiftLevel;
  }
  EXPECT_GT(onShiftLevel, 0);
  ASSERT_EQ(keys.size(), strokes.size()) << log;
  const std::vector<std::string> named = {"Escape", "Backspace", "Tab", "Enter"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].first + " on " + keys[i].second);
    const bool isNamedKey = strokes[i].kind == KeyStroke::Kind::Named;
    const bool onNamedCode = std::find(named.begin(), named.end(), keys[i].second) != named.end();
    EXPECT_EQ(onNamedCode, isNamedKey);
    if (!isNamedKey) {
      std::string text;
      AppendUtf8(text, strokes[i].character);
      EXPECT_EQ(keys[i].first, text == "\\" ? "\\\\" : text);  // the key is the character (as JSON)
    }
  }
  EXPECT_EQ(keys[3], (std::pair<std::string, std::string>{"Enter", "Enter"}));
  EXPECT_EQ(keys[5], (std::pair<std::string, std::string>{"Backspace", "Backspace"}));
  browser.Stop();
}

}  // namespace
}  // namespace brellix
