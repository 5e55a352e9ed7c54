// How the PE format lays numbers out: little-endian fields at byte offsets,
// and blocks aligned to a power of two.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace varnox::pack {

// The optional header's magic: a 32-bit image (PE32) or a 64-bit one (PE32+).
inline constexpr std::uint16_t kPe32Magic = 0x10B;
inline constexpr std::uint16_t kPe32PlusMagic = 0x20B;

inline std::uint16_t ReadU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t ReadU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void WriteU16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void WriteU32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.resize(out.size() + 2);
  WriteU16(out.data() + out.size() - 2, value);
}

inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  WriteU32(out.data() + out.size() - 4, value);
}

// |value| rounded up to a multiple of |alignment| (0 leaves it as it is).
template <std::unsigned_integral Value>
constexpr Value AlignUp(Value value, std::type_identity_t<Value> alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

}  // namespace varnox::pack
