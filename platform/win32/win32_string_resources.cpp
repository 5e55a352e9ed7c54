#include "platform/win32/win32_string_resources.h"

#include "res/string_table.h"
#include "toolkit/string_block.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

std::wstring Win32StringResources::Load(std::uint32_t id) const { return LoadIn(VARNOX_BASE_LANGUAGE, id); }

std::wstring Win32StringResources::LoadIn(std::uint16_t language, std::uint32_t id) const {
  const HMODULE module = ::GetModuleHandleW(nullptr);
  const HRSRC found =
      ::FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(toolkit::StringBlockOf(id)), language);
  const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return toolkit::StringBlockEntry({static_cast<const std::uint16_t*>(bytes), ::SizeofResource(module, found) / 2}, id);
}

bool Win32StringResources::HasTexts(std::uint16_t language) const {
  return ::FindResourceExW(::GetModuleHandleW(nullptr), RT_STRING,
                           MAKEINTRESOURCEW(toolkit::StringBlockOf(IDS_MSG_ABOUT_MENU)), language) != nullptr;
}

}  // namespace varnox::platform
