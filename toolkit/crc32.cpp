#include "toolkit/crc32.h"

#include <array>
#include <memory>

namespace varnox::toolkit {

namespace {

// Four tables: table k gives the CRC of a byte followed by k zero bytes, so
// four bytes are folded in at once rather than one at a time.
// Every decoded byte of a compressed payload passes through here.
using Tables = std::array<std::array<std::uint32_t, 256>, 4>;

std::unique_ptr<const Tables> MakeTables() {
  auto tables = std::make_unique<Tables>();
  Tables& made = *tables;
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1u) ? 0xEDB88320u : 0u);
    made[0][i] = value;
  }
  for (std::size_t k = 1; k < made.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) made[k][i] = (made[k - 1][i] >> 8) ^ made[0][made[k - 1][i] & 0xFFu];
  }
  return tables;
}

// Made on the heap when first needed: the installer carries the few
// instructions instead of the four kilobytes. A static array would not do:
// the compiler works the tables out and stores them in the file, or they
// take as much room in the image's zeroed data.
const Tables& TablesOnce() {
  static const std::unique_ptr<const Tables> tables = MakeTables();
  return *tables;
}

}  // namespace

void Crc32::Update(std::span<const std::uint8_t> bytes) {
  const Tables& t = TablesOnce();
  std::uint32_t state = m_state;
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 4; left -= 4, at += 4) {
    state ^= static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
             static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    state = t[3][state & 0xFFu] ^ t[2][(state >> 8) & 0xFFu] ^ t[1][(state >> 16) & 0xFFu] ^ t[0][state >> 24];
  }
  for (; left > 0; --left, ++at) state = t[0][(state ^ *at) & 0xFFu] ^ (state >> 8);
  m_state = state;
}

std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes) {
  Crc32 crc;
  crc.Update(bytes);
  return crc.Value();
}

}  // namespace varnox::toolkit
