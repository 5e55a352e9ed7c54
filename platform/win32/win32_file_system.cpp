/*
 * Answers questions about folders, paths and environment variables, and opens log files, through
 * Win32 and shell calls. Most failures come back as a SystemError with the system's code; the
 * yes-or-no queries and the environment lookup turn them into false or an empty string instead. No
 * state is kept between calls, so their order is free. Views are copied into a wstring first,
 * because the system functions need a terminating null, which a view does not promise.
 */
#include "platform/win32/win32_file_system.h"

#include "platform/win32/win32_output_file.h"
#include "platform/win32/win32_string_buffer.h"
#include "toolkit/path.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <shlobj.h>
#include <shlwapi.h>

namespace varnox::platform {

SystemResult<std::wstring> Win32FileSystem::TempPath() const {
  return ReadGrowingString([](wchar_t* buffer, DWORD capacity) { return ::GetTempPathW(capacity, buffer); },
                           toolkit::kFolderBufferLength);
}

SystemResult<std::wstring> Win32FileSystem::FolderPath(KnownFolder folder) const {
  wchar_t buffer[MAX_PATH] = {};
  const int csidl = folder == KnownFolder::kRoamingAppData ? CSIDL_APPDATA : CSIDL_COMMON_APPDATA;
  const HRESULT result = ::SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer);
  // The code stored here is an HRESULT, not a GetLastError value.
  if (FAILED(result)) return SystemError{static_cast<std::uint32_t>(result)};
  return std::wstring(buffer);
}

std::wstring Win32FileSystem::EnvironmentVariable(std::wstring_view name) const {
  const std::wstring key(name);
  return ReadGrowingString([&key](wchar_t* buffer, DWORD capacity) {
           return ::GetEnvironmentVariableW(key.c_str(), buffer, capacity);
         }).value_or(std::wstring());
}

SystemResult<std::wstring> Win32FileSystem::FullPath(std::wstring_view path) const {
  const std::wstring input(path.empty() ? std::wstring_view(L".") : path);
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetFullPathNameW(input.c_str(), MAX_PATH + 1, buffer, nullptr);
  if (length == 0) return SystemError{::GetLastError()};
  // A path of 260 characters just fits with its null in the 261 elements. A longer one returns the
  // size it would need, at least 262, and is refused before the buffer is used.
  if (length > MAX_PATH) return SystemError{ERROR_FILENAME_EXCED_RANGE};
  std::wstring full(buffer, length);
  // "." names the current directory itself, which the runtime reports
  // without a trailing separator.
  if (path.empty() && full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

bool Win32FileSystem::IsDirectory(std::wstring_view path) const {
  const std::wstring text(path);
  return ::PathIsDirectoryW(text.c_str()) != FALSE;
}

bool Win32FileSystem::Exists(std::wstring_view path) const {
  const std::wstring text(path);
  return ::GetFileAttributesW(text.c_str()) != INVALID_FILE_ATTRIBUTES;
}

SystemResult<std::unique_ptr<IOutputFile>> Win32FileSystem::OpenLogFile(const std::wstring& path, OpenMode mode) {
  if (path.empty()) return SystemError{ERROR_PATH_NOT_FOUND};
  // CREATE_ALWAYS empties an existing file; OPEN_ALWAYS keeps its content.
  const DWORD disposition = mode == OpenMode::kTruncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return SystemError{::GetLastError()};
  // A fresh handle stands at position 0, where writing would replace the log's beginning.
  if (mode == OpenMode::kAppend) ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
  return std::unique_ptr<IOutputFile>(std::make_unique<Win32OutputFile>(std::move(file)));
}

}  // namespace varnox::platform
