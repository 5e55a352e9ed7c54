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

// The part of a |source|-sized picture that covers a |target|-sized box
// when scaled to it with its aspect kept: all of it one way, the middle of
// it the other way (equal parts cut from both sides). Empty for an empty
// size.
struct PixelArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
PixelArea CoveringArea(PictureSize source, PictureSize target);

// Scales |source| into |target|, filling each of its rows' first width * 3
// bytes. False, with |target| unfinished, when either is not 1 to
// kMaxPictureSide pixels a side with a stride that holds a row, or the
// memory for the work cannot be had.
bool ScalePixels(const PixelRows& source, const WritablePixelRows& target);

}  // namespace varnox::toolkit
