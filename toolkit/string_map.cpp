/*
 * Samples at most ten units of a key, so equally long keys differing only in skipped units hash
 * alike.
 */
#include "toolkit/string_map.h"

namespace varnox::toolkit {

std::uint32_t StringKeyHash(std::wstring_view key) {
  std::uint32_t hash = 2166136261u;
  const std::size_t step = key.size() / 10 + 1;
  for (std::size_t i = 0; i < key.size(); i += step) {
    hash = (hash * 16777619u) ^ static_cast<std::uint32_t>(key[i]);
  }
  return hash;
}

}  // namespace varnox::toolkit
