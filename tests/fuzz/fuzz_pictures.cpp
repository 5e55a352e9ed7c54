// An author's pictures as the packer reads them: a bitmap of the banner's
// size or an icon, or a PackError; what is accepted is whole.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_input.h"
#include "tools/pack/branding.h"
#include "tools/pack/pack_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox::pack;
  const auto picture = varnox::fuzz::WriteScratchFile("picture", data, size);
  try {
    const auto bitmap = BitmapResource(picture, 634, 78, "--banner");
    // A header and 78 rows of 634 pixels, three bytes each, padded to four.
    if (bitmap.size() != 40 + 1904u * 78) __builtin_trap();
  } catch (const PackError&) {
  }
  try {
    const IconImages icon = ReadIconFile(picture);
    bool sizes[3] = {};
    for (const auto& image : icon.images) {
      if (image.size != 16 && image.size != 32 && image.size != 48) __builtin_trap();
      if (image.bitCount != 4 && image.bitCount != 8 && image.bitCount != 32) __builtin_trap();
      if (image.bytes.size() > size) __builtin_trap();
      sizes[image.size / 16 - 1] = true;
    }
    if (!sizes[0] || !sizes[1] || !sizes[2]) __builtin_trap();
  } catch (const PackError&) {
  }
  return 0;
}
