// An author's picture in the form the installer stores its pictures
// (toolkit/picture_format.h): the header, then the rows coded with LZMA,
// with a palette when the picture has no more colours than one holds (the
// same pixels, coded smaller).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnox::pack {

// |rows|: |width| x |height| pixels of 3 bytes (blue, green, red), top row
// first, not padded. Throws PackError when the coder fails (memory).
std::vector<std::uint8_t> EncodePicture(int width, int height, std::span<const std::uint8_t> rows);

}  // namespace varnox::pack
