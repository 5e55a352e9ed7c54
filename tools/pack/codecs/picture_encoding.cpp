#include "tools/pack/codecs/picture_encoding.h"

#include <optional>
#include <unordered_map>

#include "toolkit/picture_format.h"
#include "tools/pack/codecs/lzma_block_encoder.h"

namespace varnox::pack {

namespace {

// The smallest coding: a picture is coded once, at build time.
constexpr int kLevel = 9;

// The picture as a palette (colours in the order they first appear) and
// an index a pixel; nothing when it has more colours than a palette holds.
std::optional<std::vector<std::uint8_t>> WithPalette(std::span<const std::uint8_t> rows) {
  std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
  std::vector<std::uint8_t> palette;
  std::vector<std::uint8_t> indices;
  indices.reserve(rows.size() / 3);
  for (std::size_t at = 0; at + 3 <= rows.size(); at += 3) {
    const std::uint32_t colour = rows[at] | rows[at + 1] << 8 | rows[at + 2] << 16;
    auto [found, added] = indexOf.emplace(colour, static_cast<std::uint8_t>(indexOf.size()));
    if (added) {
      if (indexOf.size() > toolkit::kMaxPaletteColours) return std::nullopt;
      palette.insert(palette.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                     rows.begin() + static_cast<std::ptrdiff_t>(at + 3));
    }
    indices.push_back(found->second);
  }
  palette.insert(palette.end(), indices.begin(), indices.end());
  return palette;
}

}  // namespace

std::vector<std::uint8_t> EncodePicture(int width, int height, std::span<const std::uint8_t> rows) {
  const std::optional<std::vector<std::uint8_t>> indexed = WithPalette(rows);
  const int colours = indexed ? static_cast<int>(indexed->size() - rows.size() / 3) / 3 : 0;
  const auto header = toolkit::MakePictureHeader(width, height, colours);
  std::vector<std::uint8_t> stored(header.begin(), header.end());
  const EncodedBlock coded = EncodeLzmaBlock(indexed ? std::span<const std::uint8_t>(*indexed) : rows, kLevel,
                                             toolkit::kMaxPictureBytes);
  stored.insert(stored.end(), coded.stream.begin(), coded.stream.end());
  return stored;
}

}  // namespace varnox::pack
