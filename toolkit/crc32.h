// CRC-32 as zip, PNG and Ethernet compute it (polynomial 0xEDB88320,
// reflected, inverted at both ends), fed a piece at a time.
#pragma once

#include <cstdint>
#include <span>

namespace varnox::toolkit {

class Crc32 {
 public:
  void Update(std::span<const std::uint8_t> bytes);
  std::uint32_t Value() const { return ~m_state; }

 private:
  std::uint32_t m_state = 0xFFFFFFFFu;
};

std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace varnox::toolkit
