#include "platform/win32/win32_string_resources.h"

#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

std::wstring Win32StringResources::Load(std::uint32_t id) const {
  // With a zero buffer size LoadStringW hands back a pointer into the mapped
  // resource and the length, so no entry is ever cut short.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return {};
  return std::wstring(text, static_cast<size_t>(length));
}

}  // namespace varnox::platform
