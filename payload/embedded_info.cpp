#include "payload/embedded_info.h"

namespace varnox::payload {

std::optional<InfoBlockLocation> FindEmbeddedInfo(std::span<const std::uint8_t> tail) {
  if (tail.size() != kInfoTailBytes) return std::nullopt;
  // Candidates from the one whose last byte is the buffer's second-to-last
  // down to the one that starts at the buffer's second byte.
  for (std::size_t start = kInfoTailBytes - 5; start >= 1; --start) {
    if (tail[start] == kInfoMarker[0] && tail[start + 1] == kInfoMarker[1] && tail[start + 2] == kInfoMarker[2] &&
        tail[start + 3] == kInfoMarker[3]) {
      // In file offsets: marker at m = N-4117+start, block length N-m-10.
      const long length = static_cast<long>(kInfoMinFileSize) - static_cast<long>(start) - 10;
      if (length < 1) return std::nullopt;
      return InfoBlockLocation{start + 4, static_cast<std::size_t>(length)};
    }
  }
  return std::nullopt;
}

}  // namespace varnox::payload
