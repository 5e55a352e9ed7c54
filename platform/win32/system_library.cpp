#include "platform/win32/system_library.h"

#include <string>

namespace varnox::platform {

namespace {

// LOAD_LIBRARY_SEARCH_SYSTEM32, which systems without the search-path
// update (KB2533623) refuse as an invalid parameter.
constexpr DWORD kSearchSystem32 = 0x00000800;

}  // namespace

void RestrictDllSearchToSystemFolder() {
  using SetDefaultDllDirectoriesFunction = BOOL WINAPI(DWORD);
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  auto* setDefault = kernel32 ? reinterpret_cast<SetDefaultDllDirectoriesFunction*>(reinterpret_cast<void*>(
                                    ::GetProcAddress(kernel32, "SetDefaultDllDirectories")))
                              : nullptr;
  if (setDefault && setDefault(kSearchSystem32)) return;
  // Older systems: at least the current directory leaves the search.
  ::SetDllDirectoryW(L"");
}

SystemLibrary::SystemLibrary(const wchar_t* name) {
  // By name, so that the manifest's side-by-side redirection (the common
  // controls, version 6) still applies; from the system folder only.
  m_module.reset(::LoadLibraryExW(name, nullptr, kSearchSystem32));
  if (m_module || ::GetLastError() != ERROR_INVALID_PARAMETER) return;
  // The flag is unknown here: the full path, with the DLL's own folder
  // searched first for what it needs in turn.
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  m_module.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace varnox::platform
