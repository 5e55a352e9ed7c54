// vxplant: a DLL that must never be loaded. Placed beside an installer
// under the name of a system DLL, it leaves a marker file when a process
// loads it: VXPLANT_MARKER followed by "-" and its own file name.
#include <string>

#include "tests/support/environment.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const std::wstring marker = varnox::testing::Environment(L"VXPLANT_MARKER");
  if (marker.empty()) return TRUE;
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(instance, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L"\\/") + 1);
  const varnox::toolkit::UniqueFile file(::CreateFileW((marker + L"-" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return TRUE;
}
