#include "toolkit/crc32.h"

#include <array>

namespace varnox::toolkit {

namespace {

// Made when first needed rather than stored: the installer carries the few
// instructions instead of the kilobyte.
const std::array<std::uint32_t, 256>& Table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> made{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1u) ? 0xEDB88320u : 0u);
      made[i] = value;
    }
    return made;
  }();
  return table;
}

}  // namespace

void Crc32::Update(std::span<const std::uint8_t> bytes) {
  const std::array<std::uint32_t, 256>& table = Table();
  std::uint32_t state = state_;
  for (const std::uint8_t byte : bytes) state = table[(state ^ byte) & 0xFFu] ^ (state >> 8);
  state_ = state;
}

std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes) {
  Crc32 crc;
  crc.Update(bytes);
  return crc.Value();
}

}  // namespace varnox::toolkit
