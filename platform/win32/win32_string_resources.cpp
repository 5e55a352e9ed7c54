#include "platform/win32/win32_string_resources.h"

#include "res/string_table.h"
#include "toolkit/string_block.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

namespace {

struct LanguageSearch {
  WORD wanted;
  bool found;
};

BOOL CALLBACK FindLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR parameter) {
  auto* search = reinterpret_cast<LanguageSearch*>(parameter);
  if (language != search->wanted) return TRUE;
  search->found = true;
  return FALSE;
}

// The block in |language| itself. FindResourceExW alone falls back to
// another language of the block when that one has none (the language's
// neutral form, the system's), which would let a translation's copy stand
// in for the base language's settings.
HRSRC FindBlockIn(HMODULE module, std::uint32_t id, std::uint16_t language) {
  const LPCWSTR block = MAKEINTRESOURCEW(toolkit::StringBlockOf(id));
  LanguageSearch search{language, false};
  ::EnumResourceLanguagesW(module, RT_STRING, block, &FindLanguage, reinterpret_cast<LONG_PTR>(&search));
  return search.found ? ::FindResourceExW(module, RT_STRING, block, language) : nullptr;
}

}  // namespace

std::wstring Win32StringResources::Load(std::uint32_t id) const { return LoadIn(VARNOX_BASE_LANGUAGE, id); }

std::wstring Win32StringResources::LoadIn(std::uint16_t language, std::uint32_t id) const {
  const HMODULE module = ::GetModuleHandleW(nullptr);
  const HRSRC found = FindBlockIn(module, id, language);
  const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return toolkit::StringBlockEntry({static_cast<const std::uint16_t*>(bytes), ::SizeofResource(module, found) / 2}, id);
}

bool Win32StringResources::HasTexts(std::uint16_t language) const {
  return FindBlockIn(::GetModuleHandleW(nullptr), IDS_MSG_ABOUT_MENU, language) != nullptr;
}

}  // namespace varnox::platform
