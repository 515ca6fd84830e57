// brellix.exe under wine, keyed as a user keys it: Shift presses made through
// XTest while Wine's notepad has the focus type into notepad, with a control
// code on Ctrl (Shift for the next letter) and a custom code whose kana text
// ends in {ENTER}; a second start only brings the first forward. Its command
// line answers in a box of its own when nothing shows a console, and into the
// handles its starter gave otherwise. The end of the Windows session, told to
// its windows as Windows tells them, ends it mid-send and behind a box, and
// when refused elsewhere ends nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <iterator>

#include "store/custom_codes.h"
#include "wine_notepad.h"

namespace brellix {
namespace {

constexpr auto kTypingLimit = std::chrono::seconds(60);
constexpr auto kWindowLimit = std::chrono::seconds(30);

// The settings file beside the program: Click none, Ctrl control codes, Shift
// characters; a press of at most 250 ms is a ton, 700 ms of silence end a code,
// 10 ms between passes. Slower than the first-run timings, so that a loaded
// machine's X server does not stretch a gap into the end of a code.
constexpr std::uint8_t kSettingsFile[18] = {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xFA, 0, 0xBC, 0x02, 10, 0};
constexpr const wchar_t* kTon = L"sleep 0.06 ";
constexpr const wchar_t* kToo = L"sleep 0.5 ";
constexpr const wchar_t* kSignGap = L"sleep 0.15 ";
constexpr const wchar_t* kCodeGap = L"sleep 1.5 ";

// The xdotool steps that key a code ("･" and "-") on a key, then end it.
std::wstring Keyed(const std::wstring& key, const std::u32string& code) {
  std::wstring steps;
  for (char32_t sign : code) {
    steps += L"keydown " + key + L" " + (sign == U'-' ? kToo : kTon) + L"keyup " + key + L" " + kSignGap;
  }
  return steps + kCodeGap;
}

// A copy of the program in a folder of its own, with a custom code file
// beside it, as a user's unpacked zip holds it.
class ProgramFolder {
 public:
  enum class Files { KeyingSettings, None };
  // `customText` is what the custom code "-･-･-･" types.
  explicit ProgramFolder(Files files = Files::KeyingSettings,
                         const std::string& customText = "\u3042\u3044\u3046{ENTER}") {
    std::random_device seed;
    folder_ = std::filesystem::temp_directory_path() / ("brellix-e2e-" + std::to_string(seed()));
    std::filesystem::create_directories(folder_);
    const std::filesystem::path built = std::filesystem::path(BRELLIX_EXE);
    std::filesystem::copy_file(built, folder_ / "brellix.exe");
    std::filesystem::copy_file(built.parent_path() / "wendix.hlp", folder_ / "wendix.hlp");
    if (files == Files::None) return;
    CustomCodeTable table{{"-\uFF65-\uFF65-\uFF65"}, {customText}};
    const EncodedCustomCodes file = CustomCodeFileBytes(table);
    std::ofstream out(folder_ / "custom.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    std::ofstream settings(folder_ / "wendix.dat", std::ios::binary);
    settings.write(reinterpret_cast<const char*>(kSettingsFile), sizeof kSettingsFile);
  }
  ~ProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path Program() const { return folder_ / "brellix.exe"; }
  std::filesystem::path File(const char* name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

// Starts the program; its process, to be ended by the caller.
PROCESS_INFORMATION Start(const std::filesystem::path& program, const std::wstring& arguments) {
  std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  return process;
}

// The program's main window, "Brellix", of the process; null until it shows.
HWND AwaitMainWindow(DWORD processId) {
  const auto deadline = std::chrono::steady_clock::now() + kWindowLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (HWND window = FindWindowW(nullptr, L"Brellix"); window != nullptr;
         window = FindWindowExW(nullptr, window, nullptr, L"Brellix")) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId && IsWindowVisible(window)) return window;
    }
    std::this_thread::sleep_for(testing::kNotepadPollStep);
  }
  return nullptr;
}

void End(PROCESS_INFORMATION& process) {
  if (process.hProcess == nullptr) return;
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  process = {};
}

constexpr auto kBoxLimit = std::chrono::seconds(30);
constexpr DWORD kEndLimitMs = 20000;

// Starts the program as a shortcut or the Run box does: its starter (Wine's
// start, itself detached) has no console, and nothing is redirected. The
// process is start's, which waits for the program and ends with its status.
PROCESS_INFORMATION StartWithoutConsole(const std::filesystem::path& program, const std::wstring& arguments) {
  // start takes a word after a slash for one of its options: the program by its full Windows path.
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(program.wstring().c_str(), MAX_PATH, full, nullptr);
  std::wstring command = L"start.exe /wait \"" + std::wstring(full) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                 &process);
  return process;
}

// The box titled "Brellix" (of any process: the program is start's child), a
// window of Qt's, drawn in the program's font as its other windows are (the
// system's own box draws in the system's font, which under wine has no Japanese
// glyphs); null until one shows.
HWND AwaitBox() {
  const auto deadline = std::chrono::steady_clock::now() + kBoxLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (HWND box = FindWindowW(nullptr, L"Brellix"); box != nullptr; box = FindWindowExW(nullptr, box, nullptr, L"Brellix")) {
      wchar_t className[64] = {};
      GetClassNameW(box, className, static_cast<int>(std::size(className)));
      if (IsWindowVisible(box) && std::wstring_view(className).starts_with(L"Qt")) return box;
    }
    std::this_thread::sleep_for(testing::kNotepadPollStep);
  }
  return nullptr;
}

// The clipboard's text; empty when it holds none.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = units;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

// The box's title, text and buttons as Ctrl+C copies them from it; empty when nothing came.
std::wstring BoxText() {
  EmptyTheClipboard();
  if (!testing::RunXdotool(L"search --sync --name ^Brellix$ windowfocus --sync %1 key ctrl+c")) return {};
  const auto deadline = std::chrono::steady_clock::now() + kBoxLimit;
  std::wstring text = ClipboardText();
  while (text.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(testing::kNotepadPollStep);
    text = ClipboardText();
  }
  return text;
}

DWORD AwaitExit(PROCESS_INFORMATION& process) {
  DWORD exitCode = 0xDEAD;
  if (WaitForSingleObject(process.hProcess, kEndLimitMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &exitCode);
  return exitCode;
}

struct CommandLineCase {
  const wchar_t* arguments;  // after the program's name
  DWORD exitCode;
  const wchar_t* shown;      // a part of the text the box or the handle shows
  const wchar_t* notShown;   // a text that must not be in it (empty for none)
};

constexpr CommandLineCase kCommandLineCases[] = {
    {L"--help", 0, L"--start", L"x11"},
    {L"--help", 0, L"--language=ja|en", L"--platform"},
    {L"--help", 0, L"\u8d77\u52d5\u3057\u3066\u3059\u3050\u306b\u5165\u529b\u3092\u958b\u59cb\u3057\u307e\u3059", L""},
    {L"--help --language=en", 0, L"start keying at once (for autostart)", L"\u8d77\u52d5"},
    {L"--version", 0, L"Version : 1.", L""},
    {L"--bogus", 2, L"\u4e0d\u660e\u306a\uff75\uff8c\uff9f\uff7c\uff6e\uff9d\u3067\u3059 / unknown option: --bogus", L""},
    // Windows has one platform: --platform is no option there.
    {L"--platform=x11", 2, L"unknown option: --platform=x11", L""},
};

TEST(BrellixExe, WithoutAConsoleTheCommandLineAnswersInAQtBoxAndEndsWithItsStatusOnceItIsClosed) {
  const std::filesystem::path program(BRELLIX_EXE);
  for (const CommandLineCase& c : kCommandLineCases) {
    SCOPED_TRACE(testing::Narrow(c.arguments));
    PROCESS_INFORMATION started = StartWithoutConsole(program, c.arguments);
    ASSERT_NE(started.hProcess, nullptr);
    const HWND box = AwaitBox();
    ASSERT_NE(box, nullptr);
    const std::wstring text = BoxText();
    EXPECT_NE(text.find(c.shown), std::wstring::npos) << testing::Narrow(text);
    if (*c.notShown != L'\0') {
      EXPECT_EQ(text.find(c.notShown), std::wstring::npos) << testing::Narrow(text);
    }
    // The program waits for the user to read it.
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(testing::RunXdotool(L"search --sync --name ^Brellix$ windowfocus --sync %1 key Return"));
    EXPECT_EQ(AwaitExit(started), c.exitCode);
    End(started);
  }
}

// Started with its output and errors redirected (a script, `brellix --help > file`
// at a prompt), the program writes there and shows no box.
TEST(BrellixExe, WithRedirectedHandlesTheCommandLineWritesThereAndEndsWithItsStatus) {
  const std::filesystem::path program(BRELLIX_EXE);
  for (const CommandLineCase& c : kCommandLineCases) {
    SCOPED_TRACE(testing::Narrow(c.arguments));
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring command = L"\"" + program.wstring() + L"\" " + c.arguments;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started));
    CloseHandle(writeEnd);
    std::string bytes;
    char chunk[4096];
    DWORD count = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &count, nullptr) && count > 0) bytes.append(chunk, count);
    CloseHandle(readEnd);
    EXPECT_EQ(AwaitExit(started), c.exitCode);
    End(started);
    const std::wstring text = testing::Wide(bytes);
    EXPECT_NE(text.find(c.shown), std::wstring::npos) << bytes;
    if (*c.notShown != L'\0') {
      EXPECT_EQ(text.find(c.notShown), std::wstring::npos) << bytes;
    }
    EXPECT_EQ(FindWindowW(nullptr, L"Brellix"), nullptr);
  }
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The settings file the Linux build writes for these settings, byte for byte:
// Click none, Ctrl characters, Shift control codes (the first-run roles swapped),
// then the first-run times 100, 200 and 10; three 32-bit and three 16-bit numbers,
// little-endian.
constexpr std::uint8_t kSwappedRolesFile[18] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 100, 0, 200, 0, 10, 0};

TEST(BrellixExe, OptionsOkWritesTheSettingsFileBesideTheProgramAsLinuxDoes) {
  ProgramFolder folder(ProgramFolder::Files::None);
  PROCESS_INFORMATION program = Start(folder.Program(), L"");
  ASSERT_NE(program.hProcess, nullptr);
  ASSERT_NE(AwaitMainWindow(program.dwProcessId), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder.File("wendix.dat")));

  // "ﾒﾆｭｰ(M)", "ｵﾌﾟｼｮﾝ(O)"; in the dialog Ctrl's row to "入力", Shift's to "拡張", Enter for OK.
  ASSERT_TRUE(testing::RunXdotool(
      L"search --sync --name ^Brellix$ windowfocus --sync %1 sleep 0.5 key alt+m sleep 0.8 key o sleep 1.5 "
      L"key --delay 150 alt+t Left alt+s Right Return"));
  const auto deadline = std::chrono::steady_clock::now() + kWindowLimit;
  while (std::chrono::steady_clock::now() < deadline && FileBytes(folder.File("wendix.dat")).size() < 18) {
    std::this_thread::sleep_for(testing::kNotepadPollStep);
  }
  EXPECT_EQ(FileBytes(folder.File("wendix.dat")),
            std::vector<std::uint8_t>(std::begin(kSwappedRolesFile), std::end(kSwappedRolesFile)));
  // The dialog closes with OK (Qt keeps its window, hidden), just after the file is in place.
  const auto shown = [] {
    const HWND dialog = FindWindowW(nullptr, L"ｵﾌﾟｼｮﾝ");
    return dialog != nullptr && IsWindowVisible(dialog);
  };
  while (std::chrono::steady_clock::now() < deadline && shown()) {
    std::this_thread::sleep_for(testing::kNotepadPollStep);
  }
  EXPECT_FALSE(shown());
  End(program);
}

// trayer's panel: 64 by 32 pixels in the bottom right corner of the test's 1280 by 800 screen.
constexpr RECT kTrayerPanel{1280 - 64, 800 - 32, 1280, 800};

// Wine docks a notification icon into the X system tray as a window of its
// own inside the tray's (an X window foreign to Wine); null until one is visible.
HWND VisibleTrayIcon() {
  HWND found = nullptr;
  EnumChildWindows(
      GetDesktopWindow(),
      [](HWND window, LPARAM result) -> BOOL {
        wchar_t className[64] = {};
        GetClassNameW(window, className, static_cast<int>(std::size(className)));
        wchar_t parentClass[64] = {};
        GetClassNameW(GetParent(window), parentClass, static_cast<int>(std::size(parentClass)));
        if (std::wstring_view(className) != L"__winex11_tray_icon" ||
            std::wstring_view(parentClass) != L"__wine_x11_foreign_window" || !IsWindowVisible(window)) {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

template <typename Condition>
bool AwaitTrue(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(testing::kNotepadPollStep);
  }
  return true;
}

TEST(BrellixExe, TheWindowGoesIntoTheXTrayAndComesBackOnAClickOfItsIcon) {
  ProgramFolder folder;
  ASSERT_TRUE(testing::RunHostProgram(
      L"/usr/bin/trayer --edge bottom --align right --widthtype pixel --width 64 --height 32 --SetDockType false "
      L"--transparent false"));
  PROCESS_INFORMATION program = Start(folder.Program(), L"");
  ASSERT_NE(program.hProcess, nullptr);
  const HWND window = AwaitMainWindow(program.dwProcessId);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(VisibleTrayIcon(), nullptr);  // no icon at start

  // Once trayer's panel is up: "ﾒﾆｭｰ(M)", "ﾀｽｸﾊﾞｰに入れる(I)".
  ASSERT_TRUE(testing::RunXdotool(
      L"search --sync --name ^panel$ search --sync --name ^Brellix$ windowfocus --sync %1 sleep 0.5 key alt+m "
      L"sleep 0.8 key i"));
  ASSERT_TRUE(AwaitTrue([&] { return VisibleTrayIcon() != nullptr && !IsWindowVisible(window); }, kWindowLimit))
      << "the window did not go into the notification area";
  RECT place{};
  ASSERT_TRUE(GetWindowRect(VisibleTrayIcon(), &place));
  // Docked in trayer's panel, not in a tray window of Wine's own.
  EXPECT_GE(place.left, kTrayerPanel.left);
  EXPECT_GE(place.top, kTrayerPanel.top);
  EXPECT_LE(place.right, kTrayerPanel.right);
  EXPECT_LE(place.bottom, kTrayerPanel.bottom);

  ASSERT_TRUE(testing::RunXdotool(L"mousemove " + std::to_wstring((place.left + place.right) / 2) + L" " +
                                  std::to_wstring((place.top + place.bottom) / 2) + L" click 1"));
  EXPECT_TRUE(AwaitTrue([&] { return IsWindowVisible(window) != 0 && VisibleTrayIcon() == nullptr; }, kWindowLimit))
      << "a click on the icon did not bring the window back";
  End(program);
}

// In two switches (brellix.ini beside the program), the left Ctrl keys tons
// and the right Ctrl toos whatever the length of the press: the tons are held
// longer than TooLength here and the toos shorter, which by length would read
// the other way round. The keys go by their X key codes (xdotool presses
// Control_L as well when asked for Control_R by name).
TEST(BrellixExe, InTwoSwitchesTheLeftAndTheRightCtrlKeyTonsAndToosWhateverTheirLength) {
  ProgramFolder folder;
  {
    std::ofstream ini(folder.File("brellix.ini"), std::ios::binary);
    ini << "KeyingMode=two-switches\r\nTonSwitch=left-ctrl\r\nTooSwitch=right-ctrl\r\n";
  }
  testing::Notepad notepad;
  ASSERT_TRUE(notepad.Ready());
  PROCESS_INFORMATION program = Start(folder.Program(), L"--start");
  ASSERT_NE(program.hProcess, nullptr);
  ASSERT_NE(AwaitMainWindow(program.dwProcessId), nullptr);

  const auto switched = [](const std::u32string& code) {
    std::wstring steps;
    for (char32_t sign : code) {
      steps += sign == U'-' ? L"keydown 105 sleep 0.08 keyup 105 " : L"keydown 37 sleep 0.4 keyup 37 ";
      steps += kSignGap;
    }
    return steps + kCodeGap;
  };
  ASSERT_TRUE(testing::RunXdotool(
      L"search --sync --name Notepad windowfocus --sync %1 mousemove --window %1 60 60 click 1 sleep 0.5 " +
      switched(U"･--･") + switched(U"･-") + switched(U"･-･") + switched(U"･･") + switched(U"･･･")));
  EXPECT_EQ(notepad.AwaitText(L"paris", kTypingLimit), L"paris");
  End(program);
}

TEST(BrellixExe, KeyedOnShiftItTypesIntoTheFocusedWindowAndASecondStartOnlyBringsItForward) {
  ProgramFolder folder;
  testing::Notepad notepad;
  ASSERT_TRUE(notepad.Ready());
  PROCESS_INFORMATION program = Start(folder.Program(), L"--start");
  ASSERT_NE(program.hProcess, nullptr);
  ASSERT_NE(AwaitMainWindow(program.dwProcessId), nullptr);

  // The focus back to notepad (the program's window took it), then the codes:
  // "sos", Ctrl's ･･･ (Shift for the next letter), "a", the custom code.
  ASSERT_TRUE(testing::RunXdotool(
      L"search --sync --name Notepad windowfocus --sync %1 mousemove --window %1 60 60 click 1 sleep 0.5 " +
      Keyed(L"shift", U"･･･") + Keyed(L"shift", U"---") + Keyed(L"shift", U"･･･") + Keyed(L"ctrl", U"･･･") +
      Keyed(L"shift", U"･-") + Keyed(L"shift", U"-･-･-･")));
  EXPECT_EQ(notepad.AwaitText(L"sosAあいう\r\n", kTypingLimit), L"sosAあいう\r\n");

  // A second start finds the first, asks it forward and ends at once.
  PROCESS_INFORMATION second = Start(folder.Program(), L"");
  ASSERT_NE(second.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  GetExitCodeProcess(second.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0U);
  EXPECT_EQ(WaitForSingleObject(program.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // the first still runs
  End(second);
  End(program);
}

// The program's top-level windows, hidden ones included: those the end of the
// session is told to, as Windows tells every top-level window.
std::vector<HWND> TopLevelWindows(DWORD processId) {
  struct Search {
    DWORD processId;
    std::vector<HWND> windows;
  } search{processId, {}};
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        auto* search = reinterpret_cast<Search*>(found);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == search->processId) search->windows.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.windows;
}

constexpr UINT kSessionAnswerLimitMs = 5000;  // Windows' own wait before it offers to end a program
constexpr DWORD kStillRunningMs = 1000;

// Asks each of the program's top-level windows whether the Windows session may
// end, as Windows does at a sign-out; true when every one agreed in time.
bool AskToEndTheSession(DWORD processId) {
  const std::vector<HWND> windows = TopLevelWindows(processId);
  bool agreed = !windows.empty();
  for (HWND window : windows) {
    DWORD_PTR answer = 0;
    agreed = SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                 kSessionAnswerLimitMs, &answer) != 0 && answer != 0 && agreed;
  }
  return agreed;
}

// Tells each top-level window whether the session ends (another program may
// have refused); true when each answered in time or had already gone with the
// program's end.
bool TellTheSessionEnds(DWORD processId, bool ends) {
  bool answered = true;
  for (HWND window : TopLevelWindows(processId)) {
    DWORD_PTR answer = 0;
    answered = (SendMessageTimeoutW(window, WM_ENDSESSION, ends ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                    kSessionAnswerLimitMs, &answer) != 0 || !IsWindow(window)) && answered;
  }
  return answered;
}

bool Held(int virtualKey) { return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000U) != 0; }

// 63 capitals typed with Shift, each followed by a kana: 126 keys, long enough
// for the session to end while they are typed.
constexpr int kLongTextUnits = 63;
std::string LongCustomText() {
  std::string text;
  for (int i = 0; i < kLongTextUnits; ++i) text += "+a\u3042";
  return text;
}
std::wstring LongTypedText() {
  std::wstring text;
  for (int i = 0; i < kLongTextUnits; ++i) text += L"A\u3042";
  return text;
}

// Starts the program keying, and with notepad focused keys the custom code
// that types the long text; returns once its first key has come.
class BrellixExeLongSend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(notepad_.Ready());
    program_ = Start(folder_.Program(), L"--start");
    ASSERT_NE(program_.hProcess, nullptr);
    ASSERT_NE(AwaitMainWindow(program_.dwProcessId), nullptr);
    ASSERT_TRUE(testing::RunXdotool(L"search --sync --name Notepad windowfocus --sync %1 mousemove --window %1 60 60 "
                                    L"click 1 sleep 0.5 " + Keyed(L"shift", U"-･-･-･")));
    ASSERT_TRUE(AwaitTrue([&] { return !notepad_.Text().empty(); }, kTypingLimit)) << "the send did not begin";
  }
  void TearDown() override { End(program_); }

  ProgramFolder folder_{ProgramFolder::Files::KeyingSettings, LongCustomText()};
  testing::Notepad notepad_;
  PROCESS_INFORMATION program_{};
};

TEST_F(BrellixExeLongSend, TheSessionsEndStopsTheSendAtAKeyBoundaryLeavesNothingDownAndEndsTheProgram) {
  EXPECT_TRUE(AskToEndTheSession(program_.dwProcessId));
  EXPECT_TRUE(TellTheSessionEnds(program_.dwProcessId, true));
  EXPECT_EQ(AwaitExit(program_), 0U) << "the program did not end by itself";

  // Stopped between two keys: what came is the text's beginning, not the whole.
  const std::wstring full = LongTypedText();
  const std::wstring typed = notepad_.Text();
  EXPECT_LT(typed.size(), full.size()) << "the send ran to its end";
  EXPECT_EQ(full.substr(0, typed.size()), typed);
  // Nothing left down: a key typed now comes as itself.
  for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) EXPECT_FALSE(Held(key)) << key;
  ASSERT_TRUE(testing::RunXdotool(L"search --sync --name Notepad windowfocus --sync %1 type x"));
  EXPECT_EQ(notepad_.AwaitText(typed + L"x", kTypingLimit), typed + L"x");
}

// Another program refused: the session goes on, and so do the program and its send.
TEST_F(BrellixExeLongSend, AnEndOfTheSessionRefusedElsewhereLeavesTheProgramAndItsSendRunning) {
  EXPECT_TRUE(AskToEndTheSession(program_.dwProcessId));
  EXPECT_EQ(WaitForSingleObject(program_.hProcess, kStillRunningMs), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the program ended when only asked";
  EXPECT_TRUE(TellTheSessionEnds(program_.dwProcessId, false));
  EXPECT_EQ(notepad_.AwaitText(LongTypedText(), kTypingLimit), LongTypedText());
  EXPECT_EQ(WaitForSingleObject(program_.hProcess, kStillRunningMs), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(BrellixExe, TheSessionsEndDuringAnOpenBoxEndsTheProgram) {
  ProgramFolder folder;
  PROCESS_INFORMATION program = Start(folder.Program(), L"--start");
  ASSERT_NE(program.hProcess, nullptr);
  ASSERT_NE(AwaitMainWindow(program.dwProcessId), nullptr);
  // "ﾍﾙﾌﾟ(H)", "ﾊﾞｰｼﾞｮﾝ情報(V)": a box of the program's own, over the window, while keying runs.
  ASSERT_TRUE(testing::RunXdotool(
      L"search --sync --name ^Brellix$ windowfocus --sync %1 sleep 0.5 key alt+h sleep 0.8 key v"));
  const auto shown = [&] {
    int visible = 0;
    for (HWND window : TopLevelWindows(program.dwProcessId)) visible += IsWindowVisible(window) ? 1 : 0;
    return visible >= 2;  // the window and its box
  };
  ASSERT_TRUE(AwaitTrue(shown, kWindowLimit)) << "the box did not show";
  EXPECT_TRUE(AskToEndTheSession(program.dwProcessId));
  EXPECT_EQ(WaitForSingleObject(program.hProcess, kStillRunningMs), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the program ended when only asked";
  EXPECT_TRUE(shown()) << "the box went when only asked";
  EXPECT_TRUE(TellTheSessionEnds(program.dwProcessId, true));
  EXPECT_EQ(AwaitExit(program), 0U) << "the program did not end by itself";
  End(program);
}

}  // namespace
}  // namespace brellix
