// The real program keyed on Shift into a GTK window while an input method with
// Mozc runs for it, as on a Japanese desktop (fcitx5 and ibus). A bare tap of
// Shift is a switch of mode for them, so every press of the source must reach
// them as a combination: in direct input the letters arrive as typed and the
// input method's state is the one it had; in hiragana the letters are romaji
// for Mozc, and custom codes for a space and {ENTER} convert and commit.
//
// Mozc refuses to run as root: when the tests run as root the input method and
// the window run as nobody. They run in a PID namespace of their own, so the
// servers Mozc starts in the background end with the test.
//
// Mozc's servers start the first time a window asks for them, so a test runs
// for some seconds more the first time on a machine.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "store/custom_codes.h"

namespace {

using brellix::CustomCodeTable;
using brellix::Settings;
using brellix::e2e::Capture;
using brellix::e2e::ChildProcess;
using brellix::e2e::CodeOf;
using brellix::e2e::Describe;
using brellix::e2e::KeyedCode;
using brellix::e2e::MorseTiming;
using brellix::e2e::ProgramTest;
using brellix::e2e::ReadWholeFile;
using brellix::e2e::Source;
using brellix::e2e::WaitUntil;
using brellix::e2e::WriteFileBytes;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const std::string kTonText(brellix::e2e::kTon);

// Quick times, so the whole text is keyed in a few seconds, with the margins
// of the usual tests between each length and the limit it is judged by.
constexpr Settings kQuickSettings{0, 2, 1, 90, 180, 5};
constexpr MorseTiming kQuickTiming{30, 180, 40, 320};
// How far the program's samples may fall from the player's presses.
constexpr double kSamplingSlack = 30 + kQuickSettings.Wait;
// A session bus, the input method with Mozc and a GTK window start here, and
// the bus starts the portals the GTK input-method module asks for: seconds on
// a quiet machine, more beside a full suite. The wait ends when they are up.
constexpr std::chrono::milliseconds kSessionStartLimit{30000};

// The custom codes of a space (Mozc converts) and of {ENTER} (Mozc commits); no built-in code has them.
const std::string kSpaceCode = kTonText + kTonText + "--";
const std::string kEnterCode = kTonText + "-" + kTonText + "-";

// International Morse of the letters keyed here, "." for the ton.
std::string Letters(const std::string& text) {
  static const std::vector<std::pair<char, const char*>> kCodes = {
      {'a', ".-"}, {'e', "."}, {'h', "...."}, {'i', ".."}, {'k', "-.-"},
      {'l', ".-.."}, {'n', "-."}, {'o', "---"}, {'t', "-"}};
  std::string played;
  for (char letter : text) {
    for (const auto& [c, code] : kCodes) {
      if (c != letter) continue;
      for (char sign : std::string(code)) played += sign == '.' ? kTonText : std::string(1, sign);
    }
    played += " ";
  }
  return played;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

enum class Framework { Fcitx5, Ibus };

struct Case {
  const char* name;
  Framework framework;
  bool hiragana;  // Mozc composing hiragana; else direct input
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class InputMethodTest : public ProgramTest, public ::testing::WithParamInterface<Case> {
 protected:
  Settings InitialSettings() const override { return kQuickSettings; }
  void PrepareFolder(const fs::path& folder) override {
    const brellix::EncodedCustomCodes encoded =
        brellix::CustomCodeFileBytes(CustomCodeTable{{kSpaceCode, kEnterCode}, {" ", "{ENTER}"}});
    ASSERT_TRUE(encoded.refusal.empty()) << encoded.refusal;
    WriteFileBytes(folder / "custom.dat", encoded.bytes);
  }

  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    StartInputMethod();
  }

  void TearDown() override {
    // The namespace's first process ends it, and every process in it with it.
    const std::string children =
        ReadWholeFile("/proc/" + std::to_string(session_.Pid()) + "/task/" + std::to_string(session_.Pid()) + "/children");
    if (const int first = std::atoi(children.c_str()); first > 0) ::kill(first, SIGKILL);
    session_.Stop();
    ProgramTest::TearDown();
    std::error_code ignored;
    fs::remove_all(imFolder_, ignored);
  }

  bool Fcitx() const { return GetParam().framework == Framework::Fcitx5; }

  // The input method and the window as the user, on the user's own bus; the
  // window has the focus once this returns.
  void StartInputMethod() {
    char pattern[] = "/tmp/brellix-im-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    imFolder_ = pattern;
    const fs::path home = imFolder_ / "home";
    fs::create_directories(home / ".config" / "fcitx5");
    fs::create_directories(home / ".config" / "mozc");
    // fcitx5: direct input (keyboard-us) and Mozc, fcitx5's defaults for Japanese.
    std::ofstream(home / ".config" / "fcitx5" / "profile")
        << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n"
           "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=mozc\nLayout=\n\n"
           "[GroupOrder]\n0=Default\n";
    // ibus: Mozc starts in hiragana when asked to, else in its direct input.
    std::ofstream(home / ".config" / "mozc" / "ibus_config.textproto")
        << "engines {\n  name: \"mozc-jp\"\n  longname: \"Mozc\"\n  layout: \"default\"\n  rank: 80\n}\n"
        << "active_on_launch: " << (GetParam().hiragana ? "True" : "False") << "\n";
    // Copied where the user can read them: the source folder may be root's alone.
    fs::copy_file(BRELLIX_IM_SESSION, imFolder_ / "im_session.sh");
    fs::copy_file(BRELLIX_IM_TARGET, imFolder_ / "im_target.py");
    ::chmod(imFolder_.c_str(), 0755);
    if (::getuid() == 0) {
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(imFolder_)) {
        ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNogroup), 0);
      }
      ASSERT_EQ(::chown(imFolder_.c_str(), kNobody, kNogroup), 0);
    }
    title_ = "brellix-im-target-" + std::to_string(::getpid());
    std::vector<std::string> argv = ::getuid() == 0
                                        ? std::vector<std::string>{"unshare", "--pid", "--fork", "--kill-child", "--mount-proc"}
                                        : std::vector<std::string>{"unshare", "--user", "--map-current-user",
                                                                   "--pid", "--fork", "--kill-child", "--mount-proc"};
    for (const std::string& arg : AsUser({(imFolder_ / "im_session.sh").string(),
                                          Fcitx() ? "fcitx5" : "ibus", imFolder_.string(),
                                          (imFolder_ / "im_target.py").string(), title_})) {
      argv.push_back(arg);
    }
    session_ = ChildProcess::Spawn(argv, {"DISPLAY=" + desktop_.DisplayName()});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(imFolder_ / "ready") && fs::exists(imFolder_ / "target"); },
                          kSessionStartLimit))
        << (fs::exists(imFolder_ / "ready") ? "the window did not come up" : "the input method did not answer")
        << " within " << kSessionStartLimit.count() << " ms:\n"
        << ReadWholeFile(imFolder_ / "im.log");
    window_ = X("xdotool search --name '^" + title_ + "$' | head -n 1");
    ASSERT_FALSE(window_.empty());
    X("xdotool windowfocus --sync " + window_);
    // The input context is made once the window has the focus.
    ASSERT_TRUE(WaitUntil([&] { return State() == (Fcitx() ? "keyboard-us" : "mozc-jp"); })) << State();
    if (Fcitx()) {
      // Mozc on, then direct input again by a bare tap of Shift, as a user
      // switches: from then on each bare tap switches between the two.
      Ask("fcitx5-remote -o");
      ASSERT_TRUE(WaitUntil([&] { return State() == "mozc"; })) << State() << ReadWholeFile(imFolder_ / "im.log");
      if (!GetParam().hiragana) {
        desktop_.Press(Source::ShiftLeft);
        desktop_.Release(Source::ShiftLeft);
        ASSERT_TRUE(WaitUntil([&] { return State() == "keyboard-us"; }))
            << "a bare tap of Shift does not switch this fcitx5, so the test would show nothing: " << State();
      }
    }
  }

  std::vector<std::string> AsUser(std::vector<std::string> argv) const {
    if (::getuid() != 0) return argv;
    std::vector<std::string> dropped = {"setpriv", "--reuid=" + std::to_string(kNobody),
                                        "--regid=" + std::to_string(kNogroup), "--clear-groups", "--"};
    dropped.insert(dropped.end(), argv.begin(), argv.end());
    return dropped;
  }

  // Runs a command of the input method beside it and returns its output's
  // first line; empty when the session is gone.
  std::string Ask(const std::string& command) const {
    const fs::path answer = imFolder_ / "answer";
    std::error_code ignored;
    fs::remove(answer, ignored);
    // Not waiting for a reader that is gone.
    const int fd = ::open((imFolder_ / "ask").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    const std::string line = command + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written || !WaitUntil([&] { return fs::exists(answer); })) return {};
    return FirstLine(ReadWholeFile(answer));
  }

  // fcitx5's input method, or ibus' engine.
  std::string State() const { return Ask(Fcitx() ? "fcitx5-remote -n" : "ibus engine"); }

  // The window's line that starts with the label ("text:" or "preedit:").
  std::string Window(const std::string& label) const {
    const std::string all = ReadWholeFile(imFolder_ / "target");
    const std::size_t at = all.find(label);
    if (at == std::string::npos) return {};
    const std::size_t from = at + label.size();
    return all.substr(from, all.find('\n', from) - from);
  }
  bool WindowShows(const std::string& text, const std::string& preedit) const {
    return WaitUntil([&] { return Window("text:") == text && Window("preedit:") == preedit; });
  }
  std::string WindowReport() const { return "\nthe window: " + ReadWholeFile(imFolder_ / "target") + KeyingReport(); }

  // Keys the codes (each followed by its silence) on Shift in one helper, and
  // fails when the lengths really kept do not make them at the program's times.
  void KeyCodes(const std::string& played) {
    const std::optional<KeyedCode> keyed = desktop_.Play(Source::ShiftLeft, played, kQuickTiming).Wait();
    ASSERT_TRUE(keyed.has_value()) << "the Morse player failed";
    const std::string early = CodeOf(*keyed, kQuickSettings.TooLength - kSamplingSlack,
                                     kQuickSettings.CharGap - kSamplingSlack);
    const std::string late = CodeOf(*keyed, kQuickSettings.TooLength + kSamplingSlack,
                                    kQuickSettings.CharGap + kSamplingSlack);
    EXPECT_TRUE(early == played && late == played) << "the presses kept do not make the codes: " << Describe(*keyed);
  }

  fs::path imFolder_;
  std::string title_;
  std::string window_;
  ChildProcess session_;
};

TEST_P(InputMethodTest, KeyedTextArrivesAndTheInputMethodKeepsItsState) {
  const std::string before = State();
  StartKeying();
  X("xdotool windowfocus --sync " + window_);
  if (!GetParam().hiragana) {
    KeyCodes(Letters("hello"));
    EXPECT_TRUE(WindowShows("hello", "")) << WindowReport();
  } else {
    KeyCodes(Letters("konnnitiha"));
    EXPECT_TRUE(WindowShows("", "こんにちは")) << WindowReport();
    // The space converts: Mozc changes what it holds, still uncommitted, and
    // types no space; {ENTER} commits the conversion.
    const std::string changes = Window("changes:");
    KeyCodes(kSpaceCode + " ");
    EXPECT_TRUE(WaitUntil([&] { return Window("changes:") != changes; })) << WindowReport();
    EXPECT_EQ(Window("text:"), "") << WindowReport();
    EXPECT_NE(Window("preedit:"), "") << WindowReport();
    KeyCodes(kEnterCode + " ");
    EXPECT_TRUE(WaitUntil([&] { return Window("preedit:").empty() && !Window("text:").empty(); })) << WindowReport();
    EXPECT_EQ(Window("text:"), "こんにちは") << WindowReport();
  }
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(SendingShown()) << "keying stopped";
  EXPECT_FALSE(desktop_.AnyKeyDown());
}

INSTANTIATE_TEST_SUITE_P(, InputMethodTest,
                         ::testing::Values(Case{"Fcitx5Direct", Framework::Fcitx5, false},
                                           Case{"Fcitx5Hiragana", Framework::Fcitx5, true},
                                           Case{"IbusDirect", Framework::Ibus, false},
                                           Case{"IbusHiragana", Framework::Ibus, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
