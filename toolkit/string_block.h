// One block of a string table as a resource holds it: sixteen entries, each
// a count of UTF-16 units followed by that many units (a count of 0 for an
// entry the block does not have). Block n holds the ids 16 (n - 1) to
// 16 n - 1. The installer reads its texts and the packer its tables with
// the same reading, so both see the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace varnox::toolkit {

inline constexpr std::uint32_t kStringsPerBlock = 16;

// The block a string id lives in, as resource name.
inline constexpr std::uint16_t StringBlockOf(std::uint32_t id) {
  return static_cast<std::uint16_t>(id / kStringsPerBlock + 1);
}

// The units of the block's entry for |id|; empty when the block lacks it,
// or ends before it or inside it.
std::span<const std::uint16_t> StringBlockUnits(std::span<const std::uint16_t> block, std::uint32_t id);

// The same as a wide string.
std::wstring StringBlockEntry(std::span<const std::uint16_t> block, std::uint32_t id);

}  // namespace varnox::toolkit
