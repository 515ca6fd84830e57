#include "platform/win32/win32_file_system.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_handle.h"

namespace brellix {
namespace {

constexpr int kTempNameAttempts = 100;
constexpr DWORD kReadChunk = 64 * 1024;
constexpr std::wstring_view kTempSuffix = L".tmp";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

std::string WithForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A short reason for the user, with the path it concerns on a second line.
FileResult Failure(DWORD error, const std::string& path) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｫﾙﾀﾞに書き込む権限がありません。\n%1").With(path)};
    case ERROR_WRITE_PROTECT:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｫﾙﾀﾞは読み取り専用です。\n%1").With(path)};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾃﾞｨｽｸの空きが足りません。\n%1").With(path)};
    case ERROR_FILE_TOO_LARGE:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙが大きすぎます。\n%1").With(path)};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｫﾙﾀﾞが見つかりません。\n%1").With(path)};
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
      return {false, BRELLIX_REASON("brellix::Reason", "ﾃﾞｨｽｸの読み書きに失敗しました。\n%1").With(path)};
    default: {
      wchar_t* text = nullptr;
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
      std::string words = text != nullptr ? Utf8FromWide(text) : "error " + std::to_string(error);
      if (text != nullptr) LocalFree(text);
      while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
      // %1 the system's own words for the error.
      return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙを書き込めませんでした（%1）。\n%2").With(words).With(path)};
    }
  }
}

bool WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, kReadChunk));
    DWORD written = 0;
    if (!WriteFile(file, data, want, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// The reader of a disk file.
class Win32Reader : public BufferedFileReader {
 public:
  Win32Reader(Win32Handle file, std::uint64_t size) : BufferedFileReader(size), file_(std::move(file)) {}

 protected:
  std::optional<std::size_t> ReadChunk(std::uint8_t* chunk) override {
    DWORD n = 0;
    if (!ReadFile(file_.get(), chunk, static_cast<DWORD>(kChunk), &n, nullptr)) return std::nullopt;
    return n;
  }

 private:
  Win32Handle file_;
};

// A file opened for reading, shared with every other reader and writer.
Win32Handle OpenShared(const std::wstring& path) {
  return Win32Handle(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A disk file, not a device, a pipe or a console.
bool IsDiskFile(const Win32Handle& file) { return file.valid() && GetFileType(file.get()) == FILE_TYPE_DISK; }

std::wstring TempPrefix(const std::wstring& name) { return L"." + name + L"."; }

// Removes the temporary files that an earlier save of the file left behind when it
// was killed. A save holds its temporary file open without letting others delete
// it, so a file that can be deleted belongs to no running save.
void RemoveLeftTemporaries(const std::wstring& folder, const std::wstring& name) {
  WIN32_FIND_DATAW found{};
  const std::wstring prefix = TempPrefix(name);
  HANDLE search = FindFirstFileW((folder + L"/" + prefix + L"*" + std::wstring(kTempSuffix)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    DeleteFileW((folder + L"/" + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Copies the old file's bytes from `from` on into the new file. 0 or an error code.
DWORD CopyTail(HANDLE oldFile, HANDLE newFile, std::uint64_t from) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(from);
  if (!SetFilePointerEx(oldFile, at, nullptr, FILE_BEGIN)) return GetLastError();
  std::vector<std::uint8_t> chunk(kReadChunk);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(oldFile, chunk.data(), kReadChunk, &n, nullptr)) return GetLastError();
    if (n == 0) return 0;
    if (!WriteAll(newFile, chunk.data(), n)) return GetLastError();
  }
}

// Writes the new contents into a temporary file beside the file, then moves it
// over the file. `fill` writes the contents and returns 0 or an error code; it
// is given the old file open for reading, or an invalid handle when there is
// none. Where the new contents keep the old file's tail, an old file that
// cannot be opened is left as it is and the replace fails.
FileResult Replace(const std::string& path, bool keepsTail, const std::function<DWORD(HANDLE, HANDLE)>& fill) {
  const std::wstring target = WideFromUtf8(path);
  const std::size_t slash = LastSeparator(path);
  const std::wstring folder = WideFromUtf8(FolderOf(path));
  const std::wstring name = WideFromUtf8(slash == std::string::npos ? path : path.substr(slash + 1));

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool present = attributes != INVALID_FILE_ATTRIBUTES;
  if (present && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {false, BRELLIX_REASON("brellix::Reason", "同じ名前のﾌｫﾙﾀﾞがあります。\n%1").With(path)};
  }
  if (present && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙは書き込み禁止になっています。\n%1").With(path)};
  }
  Win32Handle old = present ? OpenShared(target) : Win32Handle();
  // A device or pipe under the name is the user's, not a file of ours to replace.
  if (old.valid() && !IsDiskFile(old)) {
    return {false, BRELLIX_REASON("brellix::Reason", "同じ名前でﾌｧｲﾙ以外のものがあります。\n%1").With(path)};
  }
  if (present && !old.valid() && keepsTail) {
    return {false, BRELLIX_REASON("brellix::Reason", "ﾌｧｲﾙを読み込めません。\n%1").With(path)};
  }

  RemoveLeftTemporaries(folder, name);
  static unsigned counter = 0;
  std::wstring temp;
  Win32Handle file;
  for (int attempt = 0; attempt < kTempNameAttempts && !file.valid(); ++attempt) {
    temp = folder + L"/" + TempPrefix(name) + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::to_wstring(counter++) + std::wstring(kTempSuffix);
    // No sharing of delete: a later save sees the file is not left over.
    file = Win32Handle(CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) return Failure(GetLastError(), FolderOf(path) + "/");
  }
  if (!file.valid()) return Failure(ERROR_FILE_EXISTS, FolderOf(path) + "/");

  DWORD error = fill(file.get(), old.valid() ? old.get() : INVALID_HANDLE_VALUE);
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  if (!file.Close() && error == 0) error = GetLastError();
  old.Close();
  if (error == 0 &&
      !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) {
    DeleteFileW(temp.c_str());
    return Failure(error, path);
  }
  return {};
}

}  // namespace

bool Win32FileSystem::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

std::unique_ptr<FileReader> Win32FileSystem::OpenFile(const std::string& path) {
  Win32Handle file = OpenShared(WideFromUtf8(path));
  if (!IsDiskFile(file)) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return std::make_unique<Win32Reader>(std::move(file), size);
}

FileResult Win32FileSystem::ReplaceContents(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return Replace(path, false, [&](HANDLE file, HANDLE) -> DWORD {
    return WriteAll(file, bytes.data(), bytes.size()) ? 0 : GetLastError();
  });
}

FileResult Win32FileSystem::ReplaceHead(const std::string& path, const std::vector<std::uint8_t>& head) {
  return Replace(path, true, [&](HANDLE file, HANDLE old) -> DWORD {
    if (!WriteAll(file, head.data(), head.size())) return GetLastError();
    return old != INVALID_HANDLE_VALUE ? CopyTail(old, file, head.size()) : 0;
  });
}

FileResult Win32FileSystem::RemoveFile(const std::string& path) {
  if (DeleteFileW(WideFromUtf8(path).c_str())) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  return Failure(error, path);
}

std::string Win32FileSystem::ExecutableFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return FolderOf(WithForwardSlashes(Utf8FromWide(buffer)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Names tried for the probe of a writable folder before it counts as not writable.
constexpr int kProbeAttempts = 8;

bool Win32FileSystem::FolderWritable(const std::string& folder) {
  const std::wstring wide = WideFromUtf8(folder);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  // A file made and gone again. Not GetTempFileNameW: wine's returns a name even
  // where it could make no file.
  std::wstring probe = wide;
  if (!probe.empty() && probe.back() != L'/' && probe.back() != L'\\') probe += L'\\';
  probe += L".brellix-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    const std::wstring name = probe + L"-" + std::to_wstring(attempt);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

FileResult Win32FileSystem::MakeFolder(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/' && folder[at] != '\\') continue;
    const std::string part = folder.substr(0, at);
    if (part.size() == 2 && part[1] == ':') continue;  // a drive, "C:"
    if (!CreateDirectoryW(WideFromUtf8(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return Failure(GetLastError(), part + "/");
    }
  }
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Failure(ERROR_DIRECTORY, folder + "/");
  }
  return {};
}

std::string Win32FileSystem::ConfigFolder() {
  wchar_t* folder = nullptr;
  std::string result;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK && folder != nullptr) {
    result = WithForwardSlashes(Utf8FromWide(folder));
  }
  CoTaskMemFree(folder);
  return result;
}

}  // namespace brellix
