// The scan for the information block at the end of an installer file: what
// it finds lies inside the bytes it was given, right after a marker.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "payload/embedded_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox::payload;
  std::vector<std::uint8_t> tail(kInfoTailBytes, 0);
  std::memcpy(tail.data() + kInfoTailBytes - std::min(size, kInfoTailBytes),
              data + (size > kInfoTailBytes ? size - kInfoTailBytes : 0), std::min(size, kInfoTailBytes));
  const auto found = FindEmbeddedInfo(tail);
  if (!found) return 0;
  if (found->offset < 4 || found->length == 0 || found->offset + found->length > tail.size()) __builtin_trap();
  if (std::memcmp(tail.data() + found->offset - 4, kInfoMarker, 4) != 0) __builtin_trap();
  if (found->length > kInfoMaxBlock) __builtin_trap();
  return 0;
}
