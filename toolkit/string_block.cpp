#include "toolkit/string_block.h"

#include <cwchar>

namespace varnox::toolkit {

std::span<const std::uint16_t> StringBlockUnits(std::span<const std::uint16_t> block, std::uint32_t id) {
  const std::uint16_t* entry = block.data();
  const std::uint16_t* const end = entry + block.size();
  for (std::uint32_t skip = id % kStringsPerBlock; skip > 0 && entry < end; --skip) entry += 1 + *entry;
  if (entry >= end || *entry >= end - entry) return {};
  return {entry + 1, *entry};
}

std::wstring StringBlockEntry(std::span<const std::uint16_t> block, std::uint32_t id) {
  const std::span<const std::uint16_t> units = StringBlockUnits(block, id);
#if WCHAR_MAX == 0xFFFF
  return std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size());
#else
  return std::wstring(units.begin(), units.end());
#endif
}

}  // namespace varnox::toolkit
