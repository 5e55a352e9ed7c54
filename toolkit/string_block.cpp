#include "toolkit/string_block.h"

#include <cwchar>

namespace varnox::toolkit {

std::wstring StringBlockEntry(std::span<const std::uint16_t> block, std::uint32_t id) {
  const std::uint16_t* entry = block.data();
  const std::uint16_t* const end = entry + block.size();
  for (std::uint32_t skip = id % 16; skip > 0 && entry < end; --skip) entry += 1 + *entry;
  if (entry >= end || *entry >= end - entry) return {};
#if WCHAR_MAX == 0xFFFF
  return std::wstring(reinterpret_cast<const wchar_t*>(entry + 1), *entry);
#else
  return std::wstring(entry + 1, entry + 1 + *entry);
#endif
}

}  // namespace varnox::toolkit
