#include "platform/win32/win32_file_system.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/win32/win32_output_file.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <shlobj.h>
#include <shlwapi.h>

namespace varnox::platform {

namespace {

constexpr DWORD kFolderBuffer = 1024;

}  // namespace

std::wstring Win32FileSystem::TempPath() const {
  std::vector<wchar_t> buffer(kFolderBuffer, L'\0');
  const DWORD length = ::GetTempPathW(kFolderBuffer, buffer.data());
  if (length == 0) return {};
  if (length >= kFolderBuffer) {
    // Too long for the buffer: report a length that no caller accepts.
    return std::wstring(length, L'?');
  }
  return std::wstring(buffer.data(), length);
}

std::optional<std::wstring> Win32FileSystem::FolderPath(KnownFolder folder) const {
  wchar_t buffer[MAX_PATH] = {};
  const int csidl = folder == KnownFolder::kRoamingAppData ? CSIDL_APPDATA : CSIDL_COMMON_APPDATA;
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return std::nullopt;
  return std::wstring(buffer);
}

std::wstring Win32FileSystem::EnvironmentVariable(std::wstring_view name) const {
  const std::wstring key(name);
  std::vector<wchar_t> buffer(kFolderBuffer, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(key.c_str(), buffer.data(), kFolderBuffer);
  if (length == 0 || length >= kFolderBuffer) return {};
  return std::wstring(buffer.data(), length);
}

std::optional<std::wstring> Win32FileSystem::FullPath(std::wstring_view path) const {
  const std::wstring input(path.empty() ? std::wstring_view(L".") : path);
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetFullPathNameW(input.c_str(), MAX_PATH + 1, buffer, nullptr);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  std::wstring full(buffer, length);
  // "." names the current directory itself, which the runtime reports
  // without a trailing separator.
  if (path.empty() && full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

bool Win32FileSystem::IsDirectory(std::wstring_view path) const {
  const std::string ansi = codec_.ToAnsi(path);
  return ::PathIsDirectoryA(ansi.c_str()) != FALSE;
}

std::unique_ptr<IOutputFile> Win32FileSystem::OpenExclusive(const std::string& ansiPath, OpenMode mode) {
  if (ansiPath.empty()) return nullptr;
  const DWORD disposition = mode == OpenMode::kTruncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  toolkit::UniqueFile file(::CreateFileA(ansiPath.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  if (mode == OpenMode::kAppend) ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
  return std::make_unique<Win32OutputFile>(std::move(file));
}

}  // namespace varnox::platform
