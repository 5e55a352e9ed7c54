// The installer's pictures as it decodes and scales them: a picture forced
// into an installer is decoded whole at its own size or refused, and any
// picture decoded scales to any size a window asks for.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/picture_format.h"
#include "toolkit/picture_scaling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox::toolkit;
  // The first two bytes choose the size the picture is scaled to.
  if (size < 2) return 0;
  const int targetWidth = 1 + data[0] % 64;
  const int targetHeight = 1 + data[1] % 64;
  const std::span<const std::uint8_t> stored(data + 2, size - 2);

  const auto header = ReadPictureHeader(stored);
  const auto picture = DecodePicture(stored);
  if (!picture) return 0;
  if (!header || picture->width != header->width || picture->height != header->height) __builtin_trap();
  if (picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height * 3) __builtin_trap();

  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(targetWidth) * targetHeight * 3);
  const PixelRows source{picture->pixels.data(), picture->width, picture->height,
                         static_cast<std::size_t>(picture->width) * 3};
  if (!ScalePixels(source, {scaled.data(), targetWidth, targetHeight, static_cast<std::size_t>(targetWidth) * 3})) {
    __builtin_trap();
  }
  return 0;
}
