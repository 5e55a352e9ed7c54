#include "toolkit/picture_format.h"

#include <cstdlib>
#include <utility>

// The reference coder's C interface; its folder is on this file's include
// path only.
#include "LzmaDec.h"

namespace varnox::toolkit {

namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'X', 'P', 'C'};
// lc + lp above this would make the coder's tables grow to megabytes; no
// writer of ours uses more than 3.
constexpr unsigned kMaxLiteralBits = 4;

std::uint32_t ReadU16(const std::uint8_t* at) { return at[0] | (at[1] << 8); }
std::uint32_t ReadU32(const std::uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }

bool PropertiesUsable(const std::uint8_t* properties) {
  const unsigned coded = properties[0];
  if (coded >= 9 * 5 * 5) return false;
  const unsigned lc = coded % 9;
  const unsigned lp = (coded / 9) % 5;
  return lc + lp <= kMaxLiteralBits;
}

}  // namespace

std::optional<PictureHeader> ReadPictureHeader(std::span<const std::uint8_t> stored) {
  if (stored.size() < kPictureHeaderBytes) return std::nullopt;
  const std::uint8_t* at = stored.data();
  for (int i = 0; i < 4; ++i) {
    if (at[i] != kMagic[i]) return std::nullopt;
  }
  PictureHeader header;
  header.width = static_cast<int>(ReadU16(at + 4));
  header.height = static_cast<int>(ReadU16(at + 6));
  header.decodedBytes = ReadU32(at + 12);
  if (at[10] != 0 || at[11] != 0) return std::nullopt;
  if (at[8] == kPixelFormatPalette) {
    header.paletteColours = at[9] + 1;
  } else if (at[8] != kPixelFormatBgr24 || at[9] != 0) {
    return std::nullopt;
  }
  if (header.width < 1 || header.width > kMaxPictureSide || header.height < 1 ||
      header.height > kMaxPictureSide) {
    return std::nullopt;
  }
  // At most 4096 * 4096 * 3 + 768: no overflow in 32 bits.
  const std::uint32_t pixels = static_cast<std::uint32_t>(header.width) * static_cast<std::uint32_t>(header.height);
  const std::uint32_t coded = header.paletteColours ? static_cast<std::uint32_t>(header.paletteColours) * 3 + pixels
                                                    : pixels * 3;
  if (header.decodedBytes != coded || pixels * 3 > kMaxPictureBytes) return std::nullopt;
  return header;
}

std::array<std::uint8_t, kPictureHeaderBytes> MakePictureHeader(int width, int height, int paletteColours) {
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  const auto colours = static_cast<std::uint32_t>(paletteColours);
  const std::uint32_t bytes = colours ? colours * 3 + w * h : w * h * 3;
  return {kMagic[0],
          kMagic[1],
          kMagic[2],
          kMagic[3],
          static_cast<std::uint8_t>(w),
          static_cast<std::uint8_t>(w >> 8),
          static_cast<std::uint8_t>(h),
          static_cast<std::uint8_t>(h >> 8),
          colours ? kPixelFormatPalette : kPixelFormatBgr24,
          static_cast<std::uint8_t>(colours ? colours - 1 : 0),
          0,
          0,
          static_cast<std::uint8_t>(bytes),
          static_cast<std::uint8_t>(bytes >> 8),
          static_cast<std::uint8_t>(bytes >> 16),
          static_cast<std::uint8_t>(bytes >> 24)};
}

std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> stored) {
  const std::optional<PictureHeader> header = ReadPictureHeader(stored);
  if (!header || stored.size() < kPictureHeaderBytes + LZMA_PROPS_SIZE) return std::nullopt;
  const std::uint8_t* properties = stored.data() + kPictureHeaderBytes;
  if (!PropertiesUsable(properties)) return std::nullopt;
  const std::size_t pixelCount = static_cast<std::size_t>(header->width) * static_cast<std::size_t>(header->height);
  std::optional<ByteBuffer> pixels = ByteBuffer::TryAllocate(pixelCount * 3);
  // A palette picture is decoded beside its pixels, then looked up.
  std::optional<ByteBuffer> indexed;
  if (header->paletteColours) indexed = ByteBuffer::TryAllocate(header->decodedBytes);
  if (!pixels || (header->paletteColours && !indexed)) return std::nullopt;
  ByteBuffer& decoded = indexed ? *indexed : *pixels;

  // One call, the output as the coder's window: no dictionary of its own.
  const std::span<const std::uint8_t> coded = stored.subspan(kPictureHeaderBytes + LZMA_PROPS_SIZE);
  SizeT produced = decoded.size();
  SizeT consumed = coded.size();
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  ISzAlloc allocator = {&Allocate, &Free};
  const SRes result = LzmaDecode(decoded.data(), &produced, coded.data(), &consumed, properties, LZMA_PROPS_SIZE,
                                 LZMA_FINISH_END, &status, &allocator);
  const bool ended = status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK;
  if (result != SZ_OK || !ended || produced != decoded.size() || consumed != coded.size()) return std::nullopt;

  if (indexed) {
    const std::size_t colours = static_cast<std::size_t>(header->paletteColours);
    const std::uint8_t* palette = indexed->data();
    const std::uint8_t* index = palette + colours * 3;
    std::uint8_t* to = pixels->data();
    for (std::size_t i = 0; i < pixelCount; ++i, to += 3) {
      if (index[i] >= colours) return std::nullopt;
      const std::uint8_t* colour = palette + index[i] * 3u;
      to[0] = colour[0];
      to[1] = colour[1];
      to[2] = colour[2];
    }
  }
  return DecodedPicture{header->width, header->height, std::move(*pixels)};
}

}  // namespace varnox::toolkit
