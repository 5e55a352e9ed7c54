// Pictures stored at 100 % and 200 %, shown at whatever size a window asks
// for: the stored size nearest to it, scaled to exactly that size.
// Shrinking averages the area of the source that each pixel covers;
// enlarging interpolates between the nearest source pixels (bilinear), so
// a 100 % picture on a 200 % screen is soft, never blocky.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnox::toolkit {

struct PictureSize {
  int width = 0;
  int height = 0;
};

// The index in |stored| (not empty) of the size nearest to |target|: the
// least difference in width plus height. Of two as near, the larger, which
// is shrunk rather than enlarged.
std::size_t NearestPictureSize(std::span<const PictureSize> stored, PictureSize target);

// Rows of 3 bytes a pixel (blue, green, red), top row first, |stride| bytes
// from one row to the next.
struct PixelRows {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
};
struct WritablePixelRows {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
};

// How a |source|-sized picture fills a |target|-sized box across its whole
// width, its aspect kept: the part of the source that is shown (all of it,
// or, when scaled to the width it is taller than the box, its middle rows,
// equal parts cut from top and bottom), and the rows of the box it is
// scaled to (all of them, or, when it is lower than the box, a band in the
// middle, whose top and bottom rows the caller repeats up and down: the
// picture's edge colour). Sides are never cut: a banner's mark at its
// leading edge stays. All zero for an empty size.
struct PixelArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
struct WidthFilling {
  PixelArea shown;  // of the source
  int top = 0;      // of the band in the box
  int height = 0;
};
WidthFilling FillWidth(PictureSize source, PictureSize target);

// Scales |source| into |target|, filling each of its rows' first width * 3
// bytes. False, with |target| unfinished, when either is not 1 to
// kMaxPictureSide pixels a side with a stride that holds a row, or the
// memory for the work cannot be had.
bool ScalePixels(const PixelRows& source, const WritablePixelRows& target);

}  // namespace varnox::toolkit
