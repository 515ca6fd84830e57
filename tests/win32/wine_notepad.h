#pragma once
// Wine's notepad as the target of the Windows tests: started in front with its
// text box focused, its text read back through WM_GETTEXT, ended with the test.
// Only for tests/win32 sources.

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace brellix::testing {

inline constexpr auto kNotepadStartLimit = std::chrono::seconds(20);
inline constexpr auto kNotepadPollStep = std::chrono::milliseconds(20);

// Wine's notepad, in front, its text box focused; ended with the test.
class Notepad {
 public:
  Notepad() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"notepad.exe";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
      return;
    }
    WaitForInputIdle(process_.hProcess, 10000);
    const auto deadline = std::chrono::steady_clock::now() + kNotepadStartLimit;
    while (std::chrono::steady_clock::now() < deadline && edit_ == nullptr) {
      EnumWindows(&Notepad::FindOwn, reinterpret_cast<LPARAM>(this));
      if (window_ != nullptr) edit_ = FindWindowExW(window_, nullptr, L"Edit", nullptr);
      if (edit_ == nullptr) std::this_thread::sleep_for(kNotepadPollStep);
    }
    if (edit_ == nullptr) return;
    SetForegroundWindow(window_);
    // Its thread gives the text box the focus once it is active.
    const auto focusDeadline = std::chrono::steady_clock::now() + kNotepadStartLimit;
    while (std::chrono::steady_clock::now() < focusDeadline && !HasFocus()) {
      SetForegroundWindow(window_);
      std::this_thread::sleep_for(kNotepadPollStep);
    }
  }
  ~Notepad() {
    if (process_.hProcess != nullptr) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, 5000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }
  Notepad(const Notepad&) = delete;
  Notepad& operator=(const Notepad&) = delete;

  bool HasFocus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetForegroundWindow() == window_ && GetGUIThreadInfo(process_.dwThreadId, &info) && info.hwndFocus == edit_;
  }
  // The text box's text, as the application holds it.
  std::wstring Text() const {
    const LRESULT length = SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(edit_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
  }
  bool InMenu() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(process_.dwThreadId, &info) && (info.flags & GUI_INMENUMODE) != 0;
  }
  bool Ready() const { return edit_ != nullptr && HasFocus(); }
  // Polls until the text is `expected` or the limit has passed; the text last read.
  std::wstring AwaitText(const std::wstring& expected, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::wstring text = Text();
    while (text != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kNotepadPollStep);
      text = Text();
    }
    return text;
  }

 private:
  static BOOL CALLBACK FindOwn(HWND window, LPARAM self) {
    auto* notepad = reinterpret_cast<Notepad*>(self);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != notepad->process_.dwProcessId || !IsWindowVisible(window)) return TRUE;
    notepad->window_ = window;
    return FALSE;
  }

  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
};

// UTF-8 of a test's wide text, for its messages, and back.
inline std::string Narrow(std::wstring_view wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}
inline std::wstring Wide(std::string_view utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

// Starts a program of the build machine (xdotool, trayer), which wine runs as it
// is. Its end cannot be waited for from here: the test polls for what it does.
inline bool RunHostProgram(const std::wstring& commandLine) {
  std::wstring command = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

inline bool RunXdotool(const std::wstring& arguments) { return RunHostProgram(L"/usr/bin/xdotool " + arguments); }

}  // namespace brellix::testing
