/*
 * Lets one program run per user session by pairing a named mutex with a hidden message-only
 * window. Claim takes the mutex; whoever creates it registers the window class and makes the
 * window, while a later start finds that window by class name and sends it a message.
 * GuardProcedure receives the message on the window's thread, runs the stored callback and answers
 * 1, so the first program has to keep pumping messages there after Claim.
 */
#include "platform/win32/win32_single_instance.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/win32/win32_handle.h"

namespace brellix {
namespace {

// How long a second start looks for the first one's window, which the first
// makes just after it takes the mutex.
constexpr auto kAnswerLimit = std::chrono::milliseconds(5000);
constexpr auto kAnswerPollStep = std::chrono::milliseconds(50);
// Counted apart from the search for the window, so a second start can wait about 10 seconds in
// all.
constexpr UINT kAnswerTimeoutMs = 5000;
// The message a second start sends to the first's window.
constexpr UINT kActivateMessage = WM_APP + 1;

LRESULT CALLBACK GuardProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kActivateMessage) {
    auto* onActivation = reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (onActivation != nullptr && *onActivation) (*onActivation)();
    // Claim takes only 1 as an answer; DefWindowProcW returns 0 for a message it doesn't know.
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

struct Win32SingleInstance::Handles {
  Win32Handle mutex;
  HWND window = nullptr;
  std::wstring windowClass;
};

// If the session lookup fails, the id stays 0 and the name is "Brellix-0".
std::wstring Win32InstanceName() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return L"Brellix-" + std::to_wstring(session);
}

Win32SingleInstance::Win32SingleInstance(std::function<void()> onActivation)
    : onActivation_(std::move(onActivation)), handles_(std::make_unique<Handles>()) {}

Win32SingleInstance::~Win32SingleInstance() {
  // The window goes first, since a class can't be unregistered while a window of it exists.
  if (handles_->window != nullptr) DestroyWindow(handles_->window);
  if (!handles_->windowClass.empty()) UnregisterClassW(handles_->windowClass.c_str(), GetModuleHandleW(nullptr));
}

Win32SingleInstance::Outcome Win32SingleInstance::Claim() {
  const std::wstring name = Win32InstanceName();
  // "Local\" is the user's session: another user's Brellix is theirs.
  handles_->mutex = Win32Handle(CreateMutexW(nullptr, TRUE, (L"Local\\" + name).c_str()));
  if (!handles_->mutex.valid()) return Outcome::Unavailable;
  const std::wstring windowClass = name + L"-guard";
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      // Message-only windows are found only under HWND_MESSAGE, not by a search of top-level
      // windows.
      HWND first = FindWindowExW(HWND_MESSAGE, nullptr, windowClass.c_str(), nullptr);
      if (first != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(first, &process);
        // The first may then take the foreground, which Windows keeps for the program started last.
        AllowSetForegroundWindow(process);
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(first, kActivateMessage, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer) != 0 &&
            answer == 1) {
          return Outcome::AnotherRuns;
        }
        return Outcome::NoAnswer;
      }
      std::this_thread::sleep_for(kAnswerPollStep);
    }
    return Outcome::NoAnswer;
  }
  WNDCLASSW windowClassInfo{};
  windowClassInfo.lpfnWndProc = &GuardProcedure;
  windowClassInfo.hInstance = GetModuleHandleW(nullptr);
  windowClassInfo.lpszClassName = windowClass.c_str();
  if (RegisterClassW(&windowClassInfo) == 0) return Outcome::Unavailable;
  // Stored only once registered, so the destructor never unregisters a class this object didn't
  // make.
  handles_->windowClass = windowClass;
  handles_->window = CreateWindowExW(0, windowClass.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  if (handles_->window == nullptr) return Outcome::Unavailable;
  // The window keeps a pointer to the member itself, so this object must outlive it and stay in
  // place.
  SetWindowLongPtrW(handles_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&onActivation_));
  return Outcome::First;
}

}  // namespace brellix
