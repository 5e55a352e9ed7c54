/*
 * Hands an address or a link to ShellExecuteW and reports whether the shell accepted it; an empty
 * text is refused before the call.
 */
#include "platform/win32/win32_shell.h"

#include <string>

#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <shellapi.h>

namespace varnox::platform {

bool Win32Shell::OpenAddress(std::wstring_view address) {
  if (address.empty()) return false;
  const std::wstring target(address);
  const HINSTANCE result = ::ShellExecuteW(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOW);
  // The returned HINSTANCE is no real module handle: a value above 32 means success, anything else
  // is an error code.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool Win32Shell::OpenLink(std::wstring_view target) {
  if (target.empty()) return false;
  const std::wstring text(target);
  const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace varnox::platform
