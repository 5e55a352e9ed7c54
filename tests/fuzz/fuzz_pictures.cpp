// An author's pictures as the packer reads them: a bitmap of the banner's
// size or an icon, or a PackError; what is accepted is whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "tests/fuzz/fuzz_input.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/resources/branding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox::pack;
  const auto picture = varnox::fuzz::WriteScratchFile("picture", data, size);
  try {
    const auto pixels = ReadPicturePixels(picture, 634, 78, "--banner");
    // 78 rows of 634 pixels, three bytes each, unpadded.
    if (pixels.size() != 634u * 78u * 3u) __builtin_trap();
  } catch (const PackError&) {
  }
  try {
    const IconImages icon = ReadIconFile(picture);
    bool sixteen = false;
    bool thirtyTwo = false;
    for (const auto& image : icon.images) {
      if (std::find(std::begin(kIconSizes), std::end(kIconSizes), image.size) == std::end(kIconSizes)) __builtin_trap();
      if (!image.png && image.bitCount != 4 && image.bitCount != 8 && image.bitCount != 32) __builtin_trap();
      if (image.bytes.size() > size) __builtin_trap();
      sixteen |= image.size == 16;
      thirtyTwo |= image.size == 32;
    }
    if (!sixteen || !thirtyTwo) __builtin_trap();
  } catch (const PackError&) {
  }
  return 0;
}
