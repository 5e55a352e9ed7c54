// The information block an installer file may carry at its very end:
//   ... 'M' 'R' 'D' 'C' <block: at least 1 byte> <6 final bytes>
// Only the 4,116 bytes before the file's last byte are searched, nearest to
// the end first, so a block is at most 4,106 bytes long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace varnox::payload {

inline constexpr std::uint8_t kInfoMarker[4] = {0x4D, 0x52, 0x44, 0x43};  // "MRDC"
inline constexpr std::size_t kInfoTailBytes = 4116;      // read from offset N-4117
inline constexpr std::uint64_t kInfoMinFileSize = 4117;  // smaller files are not scanned
inline constexpr std::size_t kInfoFinalBytes = 6;
inline constexpr std::size_t kInfoMaxBlock = 4106;

struct InfoBlockLocation {
  std::size_t offset = 0;  // of the block within the tail buffer
  std::size_t length = 0;
};

// Searches |tail|, the kInfoTailBytes bytes at file offsets N-4117 to N-2.
// Nothing when no marker is found, or when the nearest one leaves no block.
std::optional<InfoBlockLocation> FindEmbeddedInfo(std::span<const std::uint8_t> tail);

}  // namespace varnox::payload
