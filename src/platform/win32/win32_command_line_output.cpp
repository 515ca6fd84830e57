#include "platform/win32/win32_command_line_output.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace brellix {
namespace {

constexpr wchar_t kBoxTitle[] = L"Brellix";

// A handle the starter gave for the stream that is not a console: a pipe or a file.
HANDLE Redirected(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ? handle : nullptr;
}

bool WriteAll(HANDLE handle, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD count = 0;
    if (!WriteFile(handle, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &count, nullptr) ||
        count == 0) {
      return false;
    }
    written += count;
  }
  return true;
}

// Windows' console shows the text in the console's own font: as UTF-16, whatever its code page.
bool WriteConsoleText(const std::string& text) {
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  // The prompt came back when the program started: the text begins on a line of its own.
  const std::wstring wide = L"\r\n" + WideFromUtf8(text);
  std::size_t written = 0;
  bool ok = true;
  while (ok && written < wide.size()) {
    DWORD count = 0;
    ok = WriteConsoleW(console, wide.data() + written, static_cast<DWORD>(wide.size() - written), &count, nullptr) &&
         count > 0;
    written += count;
  }
  CloseHandle(console);
  return ok;
}

}  // namespace

void Win32CommandLineOutput::ShowBox(const std::string& text, MessageIcon icon) {
  if (showBox_) {
    showBox_(text, icon);
    return;
  }
  const UINT systemIcon = icon == MessageIcon::Information ? MB_ICONINFORMATION : MB_ICONWARNING;
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), kBoxTitle, MB_OK | systemIcon | MB_SETFOREGROUND);
}

bool Win32CommandLineOutput::Attached() {
  if (!attachTried_) {
    attachTried_ = true;
    attached_ = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  }
  return attached_;
}

bool Win32CommandLineOutput::Write(Stream stream, const std::string& text) {
  const DWORD which = stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  if (const HANDLE handle = Redirected(which)) return WriteAll(handle, text);
  return Attached() && WriteConsoleText(text);
}

void Win32CommandLineOutput::Answer(const std::string& text) {
  if (!Write(Stream::Output, text)) ShowBox(text, MessageIcon::Information);
}

void Win32CommandLineOutput::Refuse(const std::string& lines) {
  if (!Write(Stream::Error, AfterProgramName(lines))) ShowBox(lines, MessageIcon::Warning);
}

void Win32CommandLineOutput::Note(const std::string& lines) { Write(Stream::Error, AfterProgramName(lines)); }

}  // namespace brellix
