#include "platform/win32/win32_key_sender.h"

#include <windows.h>

#include <array>
#include <optional>

#include "platform/send_driver.h"
#include "platform/win32/win32_key_state.h"

namespace brellix {
namespace {

struct NamedVirtualKey {
  std::uint16_t virtualKey;
  bool extended;
};

// The virtual keys of the named keys, in the order of NamedKey.
constexpr std::array<NamedVirtualKey, 40> kNamedVirtualKeys = {{
    {VK_BACK, false},     {VK_CANCEL, true},   {VK_CAPITAL, false}, {VK_DELETE, true},  {VK_DOWN, true},
    {VK_END, true},       {VK_RETURN, false},  {VK_ESCAPE, false},  {VK_HELP, false},   {VK_HOME, true},
    {VK_INSERT, true},    {VK_LEFT, true},     {VK_NUMLOCK, true},  {VK_NEXT, true},    {VK_PRIOR, true},
    {VK_SNAPSHOT, true},  {VK_RIGHT, true},    {VK_SCROLL, false},  {VK_TAB, false},    {VK_UP, true},
    {VK_F1, false},       {VK_F2, false},      {VK_F3, false},      {VK_F4, false},     {VK_F5, false},
    {VK_F6, false},       {VK_F7, false},      {VK_F8, false},      {VK_F9, false},     {VK_F10, false},
    {VK_F11, false},      {VK_F12, false},     {VK_F13, false},     {VK_F14, false},    {VK_F15, false},
    {VK_F16, false},      {VK_ADD, false},     {VK_SUBTRACT, false}, {VK_MULTIPLY, false}, {VK_DIVIDE, true},
}};

INPUT VirtualKeyInput(std::uint16_t virtualKey, bool extended, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0U) | (up ? KEYEVENTF_KEYUP : 0U);
  return input;
}

INPUT UnicodeInput(wchar_t unit, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0U);
  return input;
}

std::uint16_t ModifierVirtualKey(ModifierBits modifier) {
  return ForModifier<std::uint16_t>(modifier, VK_MENU, VK_CONTROL, VK_SHIFT);
}

Reason Refused() {
  return BRELLIX_REASON("brellix::Reason", "Windows がキーの入力を受け付けませんでした。");
}

// Sends the events and counts them as not yet delivered; the reason when
// Windows takes fewer than all.
Reason Put(std::vector<INPUT>& inputs, std::size_t& undelivered) {
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  undelivered += sent;
  return sent == inputs.size() ? Reason() : Refused();
}

// The window with the keyboard focus, on whatever thread it is; the
// foreground window when no focus is known.
HWND FocusedWindow() {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return nullptr;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info) && info.hwndFocus != nullptr) {
    return info.hwndFocus;
  }
  return foreground;
}

// The mandatory integrity level of a process's token; nothing when it cannot be read.
std::optional<DWORD> IntegrityLevel(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  std::array<unsigned char, 128> buffer{};
  DWORD size = 0;
  std::optional<DWORD> level;
  if (GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), buffer.size(), &size)) {
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
    const DWORD count = *GetSidSubAuthorityCount(label->Label.Sid);
    if (count > 0) level = *GetSidSubAuthority(label->Label.Sid, count - 1);
  }
  CloseHandle(token);
  return level;
}

// Windows drops input to a window of a higher integrity level (an elevated
// program) without a word, and SendInput still reports every key sent.
bool FocusedWindowAboveUs() {
  HWND focused = FocusedWindow();
  if (focused == nullptr) return false;
  DWORD processId = 0;
  GetWindowThreadProcessId(focused, &processId);
  if (processId == GetCurrentProcessId()) return false;
  const std::optional<DWORD> ours = IntegrityLevel(GetCurrentProcess());
  if (!ours) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const std::optional<DWORD> theirs = IntegrityLevel(process);
  const DWORD error = GetLastError();
  CloseHandle(process);
  if (!theirs) return error == ERROR_ACCESS_DENIED;
  return *theirs > *ours;
}

}  // namespace

Reason Win32KeyTyper::Begin(const std::vector<PlannedKey>& keys, const std::vector<KeyStroke>& strokes) {
  if (FocusedWindowAboveUs()) {
    return BRELLIX_REASON("brellix::Reason",
                          "管理者として実行中のｱﾌﾟﾘｹｰｼｮﾝには入力できません。"
                          "Brellix も管理者として実行してください。");
  }
  // The layout of the focused window's thread, which reads the keys.
  HWND focused = FocusedWindow();
  HKL layout = GetKeyboardLayout(focused != nullptr ? GetWindowThreadProcessId(focused, nullptr) : 0);
  keys_.clear();
  strokes_ = &strokes;
  for (const PlannedKey& key : keys) {
    WindowsKey windows;
    if (key.named) {
      const NamedVirtualKey named = kNamedVirtualKeys.at(static_cast<std::size_t>(key.key));
      windows.virtualKey = named.virtualKey;
      windows.extended = named.extended;
    } else if (key.modifiers == kNoModifier) {
      windows.unicode = true;
      windows.character = key.character;
    } else {
      // A character with Shift, Ctrl or Alt is the layout's key for it.
      const SHORT scan = key.character <= 0xFFFF ? VkKeyScanExW(static_cast<wchar_t>(key.character), layout) : -1;
      if (scan == -1 || LOBYTE(scan) == 0xFF) {
        return BRELLIX_REASON("brellix::Reason", "キー配列にない文字は修飾キーと一緒に入力できません: %1")
            .With(DescribeStroke(strokes[key.stroke]));
      }
      windows.virtualKey = LOBYTE(scan);
      const BYTE shiftState = HIBYTE(scan);
      windows.layoutModifiers = static_cast<std::uint8_t>(((shiftState & 1) != 0 ? kShiftBit : 0) |
                                                          ((shiftState & 2) != 0 ? kCtrlBit : 0) |
                                                          ((shiftState & 4) != 0 ? kAltBit : 0));
    }
    keys_.push_back(windows);
  }
  down_ = kNoModifier;
  undelivered_ = 0;
  return {};
}

Reason Win32KeyTyper::Ready(std::size_t) { return {}; }

bool Win32KeyTyper::UserModifierHeld() {
  // Windows offers no way to keep a held key off an injected one.
  for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    if ((static_cast<unsigned short>(GetAsyncKeyState(key)) & 0x8000U) != 0) return true;
  }
  return false;
}

Reason Win32KeyTyper::Modifier(ModifierBits modifier, bool down) {
  std::vector<INPUT> inputs = {VirtualKeyInput(ModifierVirtualKey(modifier), false, !down)};
  Reason reason = Put(inputs, undelivered_);
  if (reason.empty()) down_ = static_cast<std::uint8_t>(down ? (down_ | modifier) : (down_ & ~modifier));
  return reason;
}

Reason Win32KeyTyper::Key(std::size_t index, std::uint8_t held) {
  const WindowsKey& key = keys_.at(index);
  std::vector<INPUT> inputs;
  if (key.unicode) {
    // UTF-16: a character past U+FFFF is a surrogate pair, each unit a key of its own.
    std::array<wchar_t, 2> units{};
    std::size_t count = 1;
    if (key.character > 0xFFFF) {
      const char32_t v = key.character - 0x10000;
      units = {static_cast<wchar_t>(0xD800 + (v >> 10)), static_cast<wchar_t>(0xDC00 + (v & 0x3FF))};
      count = 2;
    } else {
      units[0] = static_cast<wchar_t>(key.character);
    }
    for (std::size_t i = 0; i < count; ++i) {
      inputs.push_back(UnicodeInput(units[i], false));
      inputs.push_back(UnicodeInput(units[i], true));
    }
    return Put(inputs, undelivered_);
  }
  // The layout's own modifiers for the character, beyond those the stroke holds.
  const std::uint8_t extra = static_cast<std::uint8_t>(key.layoutModifiers & ~held);
  for (ModifierBits modifier : {kAltBit, kCtrlBit, kShiftBit}) {
    if ((extra & modifier) != 0) inputs.push_back(VirtualKeyInput(ModifierVirtualKey(modifier), false, false));
  }
  inputs.push_back(VirtualKeyInput(key.virtualKey, key.extended, false));
  inputs.push_back(VirtualKeyInput(key.virtualKey, key.extended, true));
  for (ModifierBits modifier : {kShiftBit, kCtrlBit, kAltBit}) {
    if ((extra & modifier) != 0) inputs.push_back(VirtualKeyInput(ModifierVirtualKey(modifier), false, true));
  }
  return Put(inputs, undelivered_);
}

Reason Win32KeyTyper::End() {
  Reason reason;
  for (ModifierBits modifier : {kShiftBit, kCtrlBit, kAltBit}) {
    if ((down_ & modifier) == 0) continue;
    Reason released = Modifier(modifier, false);
    if (reason.empty()) reason = std::move(released);
  }
  AwaitDelivery();
  return reason;
}

void Win32KeyTyper::KeyDone() { AwaitDelivery(); }

void Win32KeyTyper::AwaitDelivery() {
  HWND focused = FocusedWindow();
  const std::size_t trips = undelivered_ * kRoundTripsPerEvent + 1;
  undelivered_ = 0;
  for (std::size_t trip = 0; trip < trips && focused != nullptr; ++trip) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(focused, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kRoundTripTimeoutMs, &answer) == 0) break;
  }
}

void Win32KeyTyper::TypeMaskKey() {
  std::vector<INPUT> inputs = {VirtualKeyInput(kWin32MaskVirtualKey, false, false),
                               VirtualKeyInput(kWin32MaskVirtualKey, false, true)};
  std::size_t unawaited = 0;  // no application reads it
  Put(inputs, unawaited);
}

Win32KeySender::Win32KeySender(Clock& clock, Pause& pause, std::function<bool()> endRequested)
    : clock_(clock), pause_(pause), endRequested_(std::move(endRequested)) {}

SendResult Win32KeySender::Send(const std::vector<KeyStroke>& strokes) {
  SendDriver driver(clock_, pause_, kHeldModifierWait, endRequested_);
  return driver.Send(typer_, strokes);
}

void Win32KeySender::MaskModifierPress() { typer_.TypeMaskKey(); }

}  // namespace brellix
