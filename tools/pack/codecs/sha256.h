// SHA-256 of a file, for the deployment manifests (FIPS 180-4).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace varnox::pack {

class Sha256 {
 public:
  Sha256();
  void Update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 32> Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<std::uint8_t, 64> m_pending{};
  std::size_t m_pendingSize = 0;
  std::uint64_t m_length = 0;
};

// The file's digest as 64 upper-case hexadecimal digits; throws PackError
// when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);

}  // namespace varnox::pack
