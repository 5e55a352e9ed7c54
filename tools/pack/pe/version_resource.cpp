#include "tools/pack/pe/version_resource.h"

namespace varnox::pack {

namespace {

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoBytes = 52;
constexpr char16_t kKey[] = u"VS_VERSION_INFO";

std::uint32_t Read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t Read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

}  // namespace

std::optional<ProductVersion> ProductVersionOf(const std::vector<std::uint8_t>& bytes) {
  // wLength, wValueLength, wType, then the key and its NUL, then padding to
  // a 4-byte boundary, then the value.
  constexpr std::size_t keyUnits = sizeof(kKey) / sizeof(kKey[0]);  // with the NUL
  constexpr std::size_t keyEnd = 6 + 2 * keyUnits;
  constexpr std::size_t value = (keyEnd + 3) & ~std::size_t{3};
  if (bytes.size() < value + kFixedInfoBytes) return std::nullopt;
  if (Read16(bytes, 2) < kFixedInfoBytes) return std::nullopt;
  for (std::size_t unit = 0; unit < keyUnits; ++unit) {
    if (Read16(bytes, 6 + 2 * unit) != static_cast<std::uint32_t>(kKey[unit])) return std::nullopt;
  }
  if (Read32(bytes, value) != kFixedInfoSignature) return std::nullopt;
  // After the signature and the structure's version: the file version
  // (two DWORDs), then the product version.
  const std::uint32_t high = Read32(bytes, value + 16);
  const std::uint32_t low = Read32(bytes, value + 20);
  return ProductVersion{static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
                        static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
}

std::optional<ProductVersion> ProductVersionOf(const TypeMap& resources) {
  const auto versions = resources.find(ResourceKey::Id(kTypeVersion));
  if (versions == resources.end()) return std::nullopt;
  for (const auto& [name, languages] : versions->second) {
    for (const auto& [language, data] : languages) {
      // A version block is small; one that is not is no version block.
      if (data.size > 64 << 10) return std::nullopt;
      return ProductVersionOf(data.Load());
    }
  }
  return std::nullopt;
}

}  // namespace varnox::pack
