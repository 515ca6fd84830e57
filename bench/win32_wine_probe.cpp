// The Windows side of the wine benchmarks (bench/wine_input_bench.py drives
// it on the build machine, pressing keys through XTest). Every time it prints
// is the performance counter in microseconds, which under wine is the build
// machine's raw monotonic clock; "clock" lets the driver check that.
//
//   win32_wine_probe clock          answers each line read with the counter's time
//   win32_wine_probe watch          starts Wine's notepad in front, then prints
//                                   "text TIME LENGTH" whenever its text changes
//   win32_wine_probe keys WAIT      prints "raw TIME VK DOWN DEVICE" for every key event raw input
//                                   (RIDEV_INPUTSINK, a message-only window) tells (DEVICE 0:
//                                   none named, as for a program's own keys), and
//                                   "poll TIME VK DOWN SINCE" for every change a poll of
//                                   GetAsyncKeyState every WAIT ms reads (SINCE: the
//                                   pressed-since bit), for both Ctrl and both Shift keys
//   win32_wine_probe type           for each line read, types "x" through SendInput
//                                   (Unicode input, as brellix.exe types a character)
//                                   and prints "sent TIME" from just before the call
//   win32_wine_probe send           the same through brellix's own sender (its checks,
//                                   the send policy, the wait for the application)
//
// Each ends when its standard input closes ("clock") or on the line "end".
#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_key_sender.h"
#include "wine_notepad.h"

namespace {

constexpr int kWatchStepUs = 500;
constexpr std::array<int, 4> kSideKeys = {VK_LCONTROL, VK_RCONTROL, VK_LSHIFT, VK_RSHIFT};

long long NowUs() {
  static const long long frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart / frequency * 1000000 + counter.QuadPart % frequency * 1000000 / frequency;
}

void Line(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void Line(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  std::fflush(stdout);
}

// True once the driver has written "end" (or closed the pipe).
std::atomic<bool> ended{false};
void AwaitEnd() {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::strncmp(line, "end", 3) == 0) break;
  }
  ended = true;
}

int Clock() {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) Line("clock %lld\n", NowUs());
  return 0;
}

int Type() {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr && std::strncmp(line, "end", 3) != 0) {
    std::array<INPUT, 2> inputs{};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wScan = L'x';
      inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
    }
    const long long sent = NowUs();
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Line("sent %lld\n", sent);
  }
  return 0;
}

int Send() {
  brellix::Win32Clock clock;
  brellix::Win32Pause pause;
  brellix::Win32KeySender sender(clock, pause, [] { return false; });
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr && std::strncmp(line, "end", 3) != 0) {
    const long long sent = NowUs();
    const brellix::SendResult result = sender.Send({brellix::KeyStroke::Char(U'x')});
    Line(result.ok ? "sent %lld\n" : "error the send failed %lld\n", sent);
  }
  return 0;
}

int Watch() {
  brellix::testing::Notepad notepad;
  if (!notepad.Ready()) {
    Line("error notepad did not start in front\n");
    return 1;
  }
  Line("ready %lld\n", NowUs());
  std::thread waiter(AwaitEnd);
  std::size_t last = notepad.Text().size();
  while (!ended) {
    const std::size_t length = notepad.Text().size();
    if (length != last) {
      Line("text %lld %zu\n", NowUs(), length);
      last = length;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(kWatchStepUs));
  }
  waiter.join();
  return 0;
}

LRESULT CALLBACK RawWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INPUT) {
    RAWINPUT input{};
    UINT size = sizeof input;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) !=
            static_cast<UINT>(-1) &&
        input.header.dwType == RIM_TYPEKEYBOARD) {
      const RAWKEYBOARD& key = input.data.keyboard;
      int vk = key.VKey;
      // Raw input names the generic key; the side is in the scan code and its E0 flag.
      if (vk == VK_CONTROL) vk = (key.Flags & RI_KEY_E0) != 0 ? VK_RCONTROL : VK_LCONTROL;
      if (vk == VK_SHIFT) vk = key.MakeCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
      // Windows names no device for keys a program typed (SendInput).
      Line("raw %lld %d %d %d\n", NowUs(), vk, (key.Flags & RI_KEY_BREAK) == 0 ? 1 : 0,
           input.header.hDevice != nullptr ? 1 : 0);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int Keys(int waitMs) {
  timeBeginPeriod(1);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RawWindow;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"BrellixRawProbe";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, nullptr);
  RAWINPUTDEVICE device{};
  device.usUsagePage = 0x01;  // generic desktop
  device.usUsage = 0x06;      // keyboard
  device.dwFlags = RIDEV_INPUTSINK;
  device.hwndTarget = window;
  if (window == nullptr || !RegisterRawInputDevices(&device, 1, sizeof device)) {
    Line("error raw input: %lu\n", GetLastError());
    return 1;
  }
  std::thread waiter(AwaitEnd);
  std::array<bool, 4> down{};
  for (const int vk : kSideKeys) GetAsyncKeyState(vk);
  Line("ready %lld\n", NowUs());
  while (!ended) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    for (std::size_t i = 0; i < kSideKeys.size(); ++i) {
      const auto state = static_cast<unsigned short>(GetAsyncKeyState(kSideKeys[i]));
      const bool isDown = (state & 0x8000U) != 0;
      const bool since = (state & 1U) != 0;
      if (isDown != down[i] || since) Line("poll %lld %d %d %d\n", NowUs(), kSideKeys[i], isDown ? 1 : 0, since ? 1 : 0);
      down[i] = isDown;
    }
    Sleep(static_cast<DWORD>(waitMs));
  }
  waiter.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "clock") return Clock();
  if (mode == "watch") return Watch();
  if (mode == "type") return Type();
  if (mode == "send") return Send();
  if (mode == "keys") return Keys(argc > 2 ? std::atoi(argv[2]) : 10);
  std::fprintf(stderr, "usage: win32_wine_probe clock|watch|type|send|keys [WAIT]\n");
  return 2;
}
