#include "toolkit/picture_scaling.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "toolkit/byte_buffer.h"
#include "toolkit/picture_format.h"

namespace varnox::toolkit {

namespace {

// In whole numbers throughout: the same results on every processor, and no
// floating-point conversions in the installer's code.
constexpr int kChannels = 3;
constexpr int kOneBits = 14;
constexpr std::uint32_t kOne = 1u << kOneBits;  // a weight of 1
// Between the passes a channel is kept with 8 bits of fraction.
constexpr int kFractionBits = 8;

// The source pixels each target pixel of one axis draws on, for |to|
// target pixels from |from| source pixels: per target pixel, the first
// source pixel, then the weights of it and those after it (kOne in all,
// unused ones 0).
class AxisWeights {
 public:
  AxisWeights(int from, int to) : m_from(from), m_to(to), m_taps(to < from ? (from + to - 1) / to + 1 : 2) {}

  // What Fill writes: entries of 16 bits.
  std::size_t Entries() const { return static_cast<std::size_t>(m_to) * (m_taps + 1); }
  int taps() const { return m_taps; }

  void Fill(std::uint16_t* table) const {
    for (int at = 0; at < m_to; ++at) {
      std::uint16_t* entry = table + static_cast<std::size_t>(at) * (m_taps + 1);
      std::uint16_t* weights = entry + 1;
      std::fill(weights, weights + m_taps, std::uint16_t{0});
      if (m_to < m_from) {
        // Shrinking: the part of each source pixel the target pixel covers.
        // In units of 1/(from * to) of the axis, source pixel s spans
        // [s * to, (s + 1) * to) and target pixel |at| [at * from, (at + 1) * from).
        const int start = at * m_from;
        const int end = start + m_from;
        const int first = start / m_to;
        entry[0] = static_cast<std::uint16_t>(first);
        std::uint32_t given = 0;
        for (int i = 0; i < m_taps && first + i < m_from; ++i) {
          const int covered = std::min(end, (first + i + 1) * m_to) - std::max(start, (first + i) * m_to);
          if (covered <= 0) break;
          weights[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(covered) * kOne / m_from);
          given += weights[i];
        }
        // What rounding left over: the weights add up to exactly one, so a
        // plain colour stays exactly that colour.
        weights[0] = static_cast<std::uint16_t>(weights[0] + kOne - given);
      } else {
        // Enlarging (or keeping): between the two source pixels whose
        // centres lie either side of this one's, at
        // (at + 0.5) * from / to - 0.5 = numerator / denominator; the ends
        // repeat rather than fade.
        const int numerator = (2 * at + 1) * m_from - m_to;
        const int denominator = 2 * m_to;
        const int left = numerator > 0 ? numerator / denominator : 0;
        const int beyond = numerator > 0 ? numerator - left * denominator : 0;
        entry[0] = static_cast<std::uint16_t>(std::min(left, m_from - 1));
        if (left < m_from - 1) {
          weights[1] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(beyond) * kOne / denominator);
        }
        weights[0] = static_cast<std::uint16_t>(kOne - weights[1]);
      }
    }
  }

 private:
  int m_from;
  int m_to;
  int m_taps;
};

bool Usable(int width, int height, std::size_t stride, const void* pixels) {
  return pixels && width >= 1 && width <= kMaxPictureSide && height >= 1 && height <= kMaxPictureSide &&
         stride >= static_cast<std::size_t>(width) * kChannels;
}

}  // namespace

std::size_t NearestPictureSize(std::span<const PictureSize> stored, PictureSize target) {
  std::size_t nearest = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const long distance = std::labs(static_cast<long>(stored[i].width) - target.width) +
                          std::labs(static_cast<long>(stored[i].height) - target.height);
    const bool larger = stored[i].width + stored[i].height > stored[nearest].width + stored[nearest].height;
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && larger)) {
      nearest = i;
      bestDistance = distance;
    }
  }
  return nearest;
}

bool ScalePixels(const PixelRows& source, const WritablePixelRows& target) {
  if (!Usable(source.width, source.height, source.stride, source.pixels) ||
      !Usable(target.width, target.height, target.stride, target.pixels)) {
    return false;
  }
  // Across first, into rows of the target's width and the source's height;
  // then down, a target row at a time through an accumulator row. One
  // allocation holds the accumulator, those rows and both axes' weights.
  const AxisWeights horizontal(source.width, target.width);
  const AxisWeights vertical(source.height, target.height);
  const std::size_t targetRow = static_cast<std::size_t>(target.width) * kChannels;
  const std::size_t across = targetRow * static_cast<std::size_t>(source.height);
  const std::size_t bytes = targetRow * sizeof(std::uint32_t) +
                            (across + horizontal.Entries() + vertical.Entries()) * sizeof(std::uint16_t);
  std::optional<ByteBuffer> work = ByteBuffer::TryAllocate(bytes);
  if (!work) return false;
  auto* const sums = reinterpret_cast<std::uint32_t*>(work->data());
  auto* const wide = reinterpret_cast<std::uint16_t*>(sums + targetRow);
  std::uint16_t* const horizontalTable = wide + across;
  std::uint16_t* const verticalTable = horizontalTable + horizontal.Entries();
  horizontal.Fill(horizontalTable);
  vertical.Fill(verticalTable);

  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t* from = source.pixels + static_cast<std::size_t>(y) * source.stride;
    std::uint16_t* to = wide + static_cast<std::size_t>(y) * targetRow;
    const std::uint16_t* entry = horizontalTable;
    for (int x = 0; x < target.width; ++x, to += kChannels, entry += horizontal.taps() + 1) {
      const std::uint8_t* pixel = from + static_cast<std::size_t>(entry[0]) * kChannels;
      for (int c = 0; c < kChannels; ++c) {
        std::uint32_t sum = 0;
        for (int i = 0; i < horizontal.taps() && entry[1 + i]; ++i) sum += entry[1 + i] * pixel[i * kChannels + c];
        to[c] = static_cast<std::uint16_t>((sum + (kOne >> (kFractionBits + 1))) >> (kOneBits - kFractionBits));
      }
    }
  }

  const std::uint16_t* entry = verticalTable;
  for (int y = 0; y < target.height; ++y, entry += vertical.taps() + 1) {
    std::fill(sums, sums + targetRow, 0u);
    for (int i = 0; i < vertical.taps() && entry[1 + i]; ++i) {
      const std::uint16_t* from = wide + (static_cast<std::size_t>(entry[0]) + i) * targetRow;
      for (std::size_t j = 0; j < targetRow; ++j) sums[j] += entry[1 + i] * static_cast<std::uint32_t>(from[j]);
    }
    std::uint8_t* to = target.pixels + static_cast<std::size_t>(y) * target.stride;
    constexpr int kShift = kOneBits + kFractionBits;
    for (std::size_t j = 0; j < targetRow; ++j) {
      to[j] = static_cast<std::uint8_t>((sums[j] + (1u << (kShift - 1))) >> kShift);
    }
  }
  return true;
}

WidthFilling FillWidth(PictureSize source, PictureSize target) {
  if (source.width < 1 || source.height < 1 || target.width < 1 || target.height < 1) return {};
  WidthFilling filling{{0, 0, source.width, source.height}, 0, target.height};
  // The picture's height at the box's width, rounded.
  const auto scaled = (static_cast<std::int64_t>(target.width) * source.height + source.width / 2) / source.width;
  if (scaled > target.height) {
    const auto rows = (static_cast<std::int64_t>(target.height) * source.width + target.width / 2) / target.width;
    filling.shown.height = rows < 1 ? 1 : static_cast<int>(rows);
    filling.shown.top = (source.height - filling.shown.height) / 2;
  } else if (scaled < target.height) {
    filling.height = scaled < 1 ? 1 : static_cast<int>(scaled);
    filling.top = (target.height - filling.height) / 2;
  }
  return filling;
}

}  // namespace varnox::toolkit
