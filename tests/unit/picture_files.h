// Picture files as authors give them to the packer, made on the spot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/pack/pe/binary_layout.h"

namespace varnox::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kFileHeaderSize = 14;  // BITMAPFILEHEADER
inline constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER

// A BITMAPINFOHEADER: size, width, height, one plane, depth, compression.
inline Bytes InfoHeader(int width, int height, int bitCount, std::uint32_t compression = 0) {
  Bytes header(kInfoHeaderSize, 0);
  pack::WriteU32(&header[0], kInfoHeaderSize);
  pack::WriteU32(&header[4], static_cast<std::uint32_t>(width));
  pack::WriteU32(&header[8], static_cast<std::uint32_t>(height));
  pack::WriteU16(&header[12], 1);
  pack::WriteU16(&header[14], static_cast<std::uint16_t>(bitCount));
  pack::WriteU32(&header[16], compression);
  return header;
}

// A .bmp file whose rows each start with their index in the file, so that
// row order shows.
inline Bytes Bmp(int width, int height, int bitCount = 24, bool topDown = false, std::uint32_t compression = 0) {
  const std::size_t stride = pack::AlignUp(static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) / 8, 4u);
  Bytes file(kFileHeaderSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  pack::WriteU32(&file[10], kFileHeaderSize + kInfoHeaderSize);
  const Bytes header = InfoHeader(width, topDown ? -height : height, bitCount, compression);
  file.insert(file.end(), header.begin(), header.end());
  for (int row = 0; row < height; ++row) {
    Bytes line(stride, 0x55);
    line[0] = static_cast<std::uint8_t>(row);
    file.insert(file.end(), line.begin(), line.end());
  }
  pack::WriteU32(&file[2], static_cast<std::uint32_t>(file.size()));
  return file;
}

}  // namespace varnox::testing
