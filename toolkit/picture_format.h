// The installer's pictures as its resources store them (type "PICTURE",
// one resource per picture and scale): a 16-byte header, then the pixels as
// one raw LZMA stream.
//
//   offset  size  field
//        0     4  "VXPC"
//        4     2  width in pixels (little-endian), 1 to kMaxPictureSide
//        6     2  height in pixels, 1 to kMaxPictureSide
//        8     1  pixel format:
//                   1  3 bytes a pixel: blue, green, red
//                   2  1 byte a pixel, an index into a palette of colours
//                      of 3 bytes (blue, green, red) that comes first
//        9     1  format 2: the palette's colours less one; format 1: 0
//       10     2  zero
//       12     4  decoded size: width * height * 3 (format 1), or colours
//                 * 3 + width * height (format 2); width * height * 3 at
//                 most kMaxPictureBytes
//       16     5  LZMA properties (lc + lp at most 4), then the coded
//                 bytes, with or without an end mark, and nothing after them
// Rows run top row first, unpadded.
//
// LZMA rather than PNG through the Windows Imaging Component: the installer
// carries the LZMA decoder for its payload already, so a picture costs a few
// hundred bytes of code and no COM, and it decodes the same way under Wine
// and every Windows. Rows are coded as they are (row predictors and
// colours coded apart make our art larger, a palette makes it smaller), so
// a picture of at most 256 colours is stored with a palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/byte_buffer.h"

namespace varnox::toolkit {

inline constexpr char16_t kPictureResourceType[] = u"PICTURE";
inline constexpr std::size_t kPictureHeaderBytes = 16;
inline constexpr std::uint8_t kPixelFormatBgr24 = 1;
inline constexpr std::uint8_t kPixelFormatPalette = 2;
inline constexpr int kMaxPaletteColours = 256;
// Far above any window's picture; they keep a crafted header from asking
// for more memory than a 32-bit installer can spare.
inline constexpr int kMaxPictureSide = 4096;
inline constexpr std::uint32_t kMaxPictureBytes = 16u << 20;

struct PictureHeader {
  int width = 0;
  int height = 0;
  int paletteColours = 0;  // 0: 3 bytes a pixel
  std::uint32_t decodedBytes = 0;
};

// The header of a stored picture; nothing when |stored| does not start with
// one this code decodes (another magic or pixel format, a size out of range
// or inconsistent).
std::optional<PictureHeader> ReadPictureHeader(std::span<const std::uint8_t> stored);

// The header for a |width| x |height| picture of 3 bytes a pixel, or with a
// palette of |paletteColours|, for the tools that write pictures.
std::array<std::uint8_t, kPictureHeaderBytes> MakePictureHeader(int width, int height, int paletteColours = 0);

struct DecodedPicture {
  int width = 0;
  int height = 0;
  ByteBuffer pixels;  // 3 bytes a pixel (blue, green, red), top row first, unpadded
};

// The picture |stored| holds, 3 bytes a pixel whatever its format; nothing
// when any of it is malformed (the header, the LZMA stream, a stream that
// ends early, runs on past the picture or leaves bytes over, an index
// beyond the palette) or its memory cannot be had.
std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> stored);

}  // namespace varnox::toolkit
