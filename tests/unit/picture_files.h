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

// One image of an .ico file: its size in pixels and depth, or a PNG; its
// header's compression and colour count; for a PNG, the size its header
// gives (0: the image's own), and whether it has that header at all.
struct IconImageShape {
  int size;
  int bitCount;
  bool png = false;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  int pngSize = 0;
  bool pngHeader = true;
};

inline void AppendU32BigEndian(Bytes& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The image as the file holds it: header (height doubled: colour rows, then
// mask rows), palette, colour rows, mask rows; or a PNG's signature and
// header chunk (whose checksum nobody reads here) and some data.
inline Bytes IconImage(const IconImageShape& shape) {
  if (shape.png) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (shape.pngHeader) {
      AppendU32BigEndian(png, 13);
      png.insert(png.end(), {'I', 'H', 'D', 'R'});
      const int side = shape.pngSize ? shape.pngSize : shape.size;
      AppendU32BigEndian(png, static_cast<std::uint32_t>(side));
      AppendU32BigEndian(png, static_cast<std::uint32_t>(side));
      png.insert(png.end(), {8, 6, 0, 0, 0});
    }
    png.resize(png.size() + 40, 0x77);
    return png;
  }
  Bytes image = InfoHeader(shape.size, shape.size * 2, shape.bitCount, shape.compression);
  pack::WriteU32(&image[32], shape.coloursUsed);
  const auto pixels = static_cast<std::size_t>(shape.size);
  const std::size_t colours = shape.bitCount <= 8 ? std::size_t{1} << shape.bitCount : 0;
  const std::size_t colourStride = pack::AlignUp(pixels * static_cast<std::size_t>(shape.bitCount) / 8, 4u);
  const std::size_t maskStride = pack::AlignUp((pixels + 7) / 8, 4u);
  image.resize(kInfoHeaderSize + colours * 4 + (colourStride + maskStride) * pixels, static_cast<std::uint8_t>(shape.size));
  return image;
}

inline Bytes Ico(const std::vector<IconImageShape>& shapes) {
  Bytes file(6, 0);
  pack::WriteU16(&file[2], 1);
  pack::WriteU16(&file[4], static_cast<std::uint16_t>(shapes.size()));
  Bytes images;
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * shapes.size());
  for (const IconImageShape& shape : shapes) {
    const Bytes image = IconImage(shape);
    Bytes entry(16, 0);
    entry[0] = entry[1] = static_cast<std::uint8_t>(shape.size % 256);
    pack::WriteU16(&entry[4], 1);
    pack::WriteU16(&entry[6], static_cast<std::uint16_t>(shape.bitCount));
    pack::WriteU32(&entry[8], static_cast<std::uint32_t>(image.size()));
    pack::WriteU32(&entry[12], offset);
    offset += static_cast<std::uint32_t>(image.size());
    file.insert(file.end(), entry.begin(), entry.end());
    images.insert(images.end(), image.begin(), image.end());
  }
  file.insert(file.end(), images.begin(), images.end());
  return file;
}

}  // namespace varnox::testing
