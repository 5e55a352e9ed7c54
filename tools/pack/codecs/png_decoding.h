// A PNG file decoded to 8-bit RGBA for the packer's pictures, through
// zlib's inflate: every PNG colour type and bit depth, not interlaced. Each
// chunk's length and CRC, the header's fields, the filters and the inflated
// size are checked before a byte is used; the picture's size must be the
// one asked for before anything is inflated, so a file can ask for no more
// memory than the picture it must be.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnox::pack {

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; top row first, unpadded
};

inline constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Throws PackError with the reason, after |where|, for anything malformed or
// of another size than |width| x |height|.
RgbaPicture DecodePng(std::span<const std::uint8_t> file, int width, int height, const std::string& where);

}  // namespace varnox::pack
