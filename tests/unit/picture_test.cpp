// The installer's pictures without Windows: the stored form as the packer
// and the art script write it and the installer decodes it, refusing
// anything malformed; the choice of the stored scale; the scaling to the
// size a window asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/picture_format.h"
#include "toolkit/picture_scaling.h"
#include "tools/pack/codecs/lzma_block_encoder.h"
#include "tools/pack/codecs/picture_encoding.h"
#include "tools/pack/pe/binary_layout.h"

namespace varnox::toolkit {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// |width| x |height| pixels whose colour changes with x and y: far more
// than 256 colours when the picture is large.
Bytes Gradient(int width, int height) {
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rows.push_back(static_cast<std::uint8_t>(x * 7));
      rows.push_back(static_cast<std::uint8_t>(y * 5));
      rows.push_back(static_cast<std::uint8_t>((x + y) * 3));
    }
  }
  return rows;
}

// Pixels as the scaler takes them: rows of |stride| bytes.
PixelRows Rows(const Bytes& pixels, int width, int height, std::size_t stride = 0) {
  return {pixels.data(), width, height, stride ? stride : static_cast<std::size_t>(width) * 3};
}

// One colour channel of |pixels| scaled from |width| x |height| to the target,
// the other two channels the same.
Bytes ScaledGrey(const Bytes& greys, int width, int height, int toWidth, int toHeight) {
  Bytes pixels;
  for (std::uint8_t grey : greys) pixels.insert(pixels.end(), {grey, grey, grey});
  Bytes scaled(static_cast<std::size_t>(toWidth) * toHeight * 3, 0xEE);
  EXPECT_TRUE(ScalePixels(Rows(pixels, width, height), {scaled.data(), toWidth, toHeight, toWidth * 3u}));
  Bytes channel;
  for (std::size_t i = 0; i < scaled.size(); i += 3) {
    EXPECT_TRUE(scaled[i] == scaled[i + 1] && scaled[i] == scaled[i + 2]) << "pixel " << i / 3;
    channel.push_back(scaled[i]);
  }
  return channel;
}

Bytes FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PictureFormatTest, WhatThePackerStoresDecodesToTheSamePixelsWithOrWithoutAPalette) {
  struct Case {
    const char* name;
    int width;
    int height;
    int paletteColours;  // what the packer should choose
  } cases[] = {
      {"many colours", 40, 30, 0},
      {"one colour", 7, 3, 1},
      {"one pixel", 1, 1, 1},
      {"256 colours exactly", 256, 1, 256},
      {"257 colours", 257, 1, 0},
  };
  for (const Case& c : cases) {
    Bytes rows = Gradient(c.width, c.height);
    if (c.paletteColours == 1) std::fill(rows.begin(), rows.end(), 0x42);
    if (c.width >= 256 && c.height == 1) {
      for (int x = 0; x < c.width; ++x) {
        rows[x * 3u] = static_cast<std::uint8_t>(x);
        rows[x * 3u + 1] = static_cast<std::uint8_t>(x >> 8);
        rows[x * 3u + 2] = 9;
      }
    }
    const Bytes stored = pack::EncodePicture(c.width, c.height, rows);
    const auto header = ReadPictureHeader(stored);
    ASSERT_TRUE(header) << c.name;
    EXPECT_EQ(header->paletteColours, c.paletteColours) << c.name;
    const auto decoded = DecodePicture(stored);
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(Bytes(decoded->pixels.data(), decoded->pixels.data() + decoded->pixels.size()), rows) << c.name;
  }
}

// The art script writes the stub's pictures with Python's LZMA coder, which
// ends its streams with an end mark; they must decode as the packer's do.
TEST(PictureFormatTest, TheStubsOwnPicturesDecodeAtTheirSizesAndTwice) {
  const fs::path res = fs::path(__FILE__).parent_path().parent_path().parent_path() / "res";
  struct Case {
    const char* file;
    int width;
    int height;
  } cases[] = {{"banner-1x.vxp", 634, 78}, {"banner-2x.vxp", 1268, 156},
               {"splash-1x.vxp", 425, 208}, {"splash-2x.vxp", 850, 416}};
  for (const Case& c : cases) {
    const Bytes stored = FileBytes(res / c.file);
    const auto picture = DecodePicture(stored);
    ASSERT_TRUE(picture) << c.file;
    EXPECT_EQ(picture->width, c.width) << c.file;
    EXPECT_EQ(picture->height, c.height) << c.file;
  }
}

TEST(PictureFormatTest, AnythingMalformedIsRefusedWithoutCrashing) {
  // 600 colours: 3 bytes a pixel.
  const Bytes good = pack::EncodePicture(30, 20, Gradient(30, 20));
  ASSERT_TRUE(DecodePicture(good));
  ASSERT_EQ(ReadPictureHeader(good)->paletteColours, 0);
  auto changed = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto withHeader = [](Bytes bytes, int width, int height, int colours) {
    const auto header = MakePictureHeader(width, height, colours);
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
  };
  Bytes overLong = good;
  overLong.push_back(0);
  Bytes truncated = good;
  truncated.resize(good.size() - 4);
  Bytes decodedSize = good;
  pack::WriteU32(&decodedSize[12], 30 * 20 * 3 + 3);
  Bytes hugeSize = good;
  pack::WriteU32(&hugeSize[12], 0xFFFFFFFFu);
  // Two pixels, a palette of two colours, and an index that names a third.
  const auto beyondHeader = MakePictureHeader(2, 1, 2);
  Bytes beyondPalette(beyondHeader.begin(), beyondHeader.end());
  const Bytes beyondStream = pack::EncodeLzmaBlock(Bytes{1, 2, 3, 4, 5, 6, 0, 2}, 9, 1 << 20).stream;
  beyondPalette.insert(beyondPalette.end(), beyondStream.begin(), beyondStream.end());
  Bytes withinPalette = beyondPalette;
  const Bytes withinStream = pack::EncodeLzmaBlock(Bytes{1, 2, 3, 4, 5, 6, 0, 1}, 9, 1 << 20).stream;
  withinPalette.resize(16);
  withinPalette.insert(withinPalette.end(), withinStream.begin(), withinStream.end());
  ASSERT_TRUE(DecodePicture(withinPalette)) << "the same picture with its indices within the palette";
  struct Case {
    const char* name;
    Bytes stored;
  } cases[] = {
      {"empty", {}},
      {"the header alone", Bytes(good.begin(), good.begin() + 16)},
      {"no LZMA properties", Bytes(good.begin(), good.begin() + 19)},
      {"another magic", changed(good, 0, 'W')},
      {"another pixel format", changed(good, 8, 3)},
      {"a colour count without a palette", changed(good, 9, 1)},
      {"a palette's colour count that is not the stream's", withHeader(good, 30, 20, 200)},
      {"a reserved byte set", changed(good, 10, 1)},
      {"no width", withHeader(good, 0, 10, 0)},
      {"wider than 4096", withHeader(good, 4097, 1, 0)},
      {"taller than 4096", withHeader(good, 1, 4097, 0)},
      {"4096 x 4096: more than 16 MB of pixels", withHeader(good, 4096, 4096, 0)},
      {"a decoded size that is not the picture's", decodedSize},
      {"a decoded size of 4 GB", hugeSize},
      {"the header of a smaller picture: the stream runs on", withHeader(good, 30, 19, 0)},
      {"the header of a larger picture: the stream ends early", withHeader(good, 30, 21, 0)},
      {"a stream cut short", truncated},
      {"a byte after the stream", overLong},
      {"properties beyond the coder's", changed(good, 16, 225)},
      {"lc + lp above 4", changed(good, 16, 9 * 1 + 4)},
      {"a damaged stream", changed(good, good.size() / 2, static_cast<std::uint8_t>(good[good.size() / 2] ^ 0x55))},
      {"an index beyond the palette", beyondPalette},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodePicture(c.stored)) << c.name;
  EXPECT_FALSE(ReadPictureHeader(cases[3].stored)) << "the header alone tells another magic";
}

TEST(PictureScalingTest, TheNearestStoredSizeIsChosenAndTiesGoToTheLarger) {
  const PictureSize banner[] = {{634, 78}, {1268, 156}};
  struct Case {
    PictureSize target;
    std::size_t chosen;
  } cases[] = {
      {{634, 78}, 0},   {{793, 98}, 0},     // 100 %, 125 %
      {{951, 117}, 1},                      // 150 %: as near to both; the larger
      {{1110, 137}, 1}, {{1268, 156}, 1},   // 175 %, 200 %
      {{2536, 312}, 1}, {{300, 40}, 0},     // beyond either
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestPictureSize(banner, c.target), c.chosen) << c.target.width << " x " << c.target.height;
  }
  const PictureSize onlyOne[] = {{634, 78}};
  EXPECT_EQ(NearestPictureSize(onlyOne, {1268, 156}), 0u);
  const PictureSize largerFirst[] = {{1268, 156}, {634, 78}};
  EXPECT_EQ(NearestPictureSize(largerFirst, {951, 117}), 0u);
}

TEST(PictureScalingTest, ShrinkingAveragesTheAreaEachPixelCovers) {
  // 2 x 2 to 1 x 1: the mean of the four, each channel on its own.
  const Bytes square = {0, 10, 200, 100, 20, 200, 200, 30, 200, 255, 40, 201};
  Bytes one(3, 0);
  ASSERT_TRUE(ScalePixels(Rows(square, 2, 2), {one.data(), 1, 1, 3}));
  EXPECT_EQ(one, (Bytes{139, 25, 200}));  // 138.75, 25, 200.25
  // Whole and partial source pixels: 3 to 2 gives each 1.5 of them.
  EXPECT_EQ(ScaledGrey({0, 90, 180}, 3, 1, 2, 1), (Bytes{30, 150}));
  EXPECT_EQ(ScaledGrey({0, 90, 180}, 1, 3, 1, 2), (Bytes{30, 150}));
  EXPECT_EQ(ScaledGrey({10, 20, 30, 40}, 4, 1, 2, 1), (Bytes{15, 35}));
}

TEST(PictureScalingTest, EnlargingInterpolatesAndKeepsAnEdgeWithinTwoPixels) {
  // Twice the size: each source pixel's centre lies between two target
  // pixels, which take three quarters of the nearer one; the ends repeat.
  EXPECT_EQ(ScaledGrey({0, 200}, 2, 1, 4, 1), (Bytes{0, 50, 150, 200}));
  // A hard edge at twice the size: two pixels between black and white, not
  // a blur, and not a step of doubled pixels either.
  EXPECT_EQ(ScaledGrey({0, 0, 0, 255, 255, 255}, 6, 1, 12, 1),
            (Bytes{0, 0, 0, 0, 0, 64, 191, 255, 255, 255, 255, 255}));
  EXPECT_EQ(ScaledGrey({0, 0, 0, 255, 255, 255}, 1, 6, 1, 12),
            (Bytes{0, 0, 0, 0, 0, 64, 191, 255, 255, 255, 255, 255}));
}

TEST(PictureScalingTest, EveryTargetSizeIsFilledExactlyAndAPlainPictureStaysPlain) {
  // A plain colour at 125, 150 and 175 % of the banner and below: every
  // pixel of every row that colour, the rows' padding untouched.
  const Bytes plain = [] {
    Bytes rows;
    for (int i = 0; i < 634 * 78; ++i) rows.insert(rows.end(), {0x12, 0x80, 0xF3});
    return rows;
  }();
  const PictureSize targets[] = {{793, 98}, {951, 117}, {1110, 137}, {317, 39}, {1, 1}, {634, 1}, {1, 78}};
  for (const PictureSize& target : targets) {
    const std::size_t stride = (target.width * 3u + 3) & ~3u;
    Bytes scaled(stride * target.height, 0xEE);
    ASSERT_TRUE(ScalePixels(Rows(plain, 634, 78), {scaled.data(), target.width, target.height, stride}));
    for (int y = 0; y < target.height; ++y) {
      const std::uint8_t* row = &scaled[y * stride];
      for (int x = 0; x < target.width; ++x) {
        ASSERT_EQ(Bytes(row + x * 3, row + x * 3 + 3), (Bytes{0x12, 0x80, 0xF3}))
            << target.width << " x " << target.height << " at " << x << ", " << y;
      }
      for (std::size_t pad = target.width * 3u; pad < stride; ++pad) ASSERT_EQ(row[pad], 0xEE);
    }
  }
  // The same size is the same picture, read through a padded stride.
  const Bytes rows = Gradient(5, 4);
  Bytes padded;
  for (int y = 0; y < 4; ++y) {
    padded.insert(padded.end(), rows.begin() + y * 15, rows.begin() + y * 15 + 15);
    padded.push_back(0xAB);
  }
  Bytes same(rows.size(), 0);
  ASSERT_TRUE(ScalePixels(Rows(padded, 5, 4, 16), {same.data(), 5, 4, 15}));
  EXPECT_EQ(same, rows);
}

TEST(PictureScalingTest, SizesOutOfRangeAreRefused) {
  const Bytes pixels(12, 0);
  Bytes target(12, 0);
  EXPECT_FALSE(ScalePixels(Rows(pixels, 2, 2), {target.data(), 0, 2, 6}));
  EXPECT_FALSE(ScalePixels(Rows(pixels, 2, 2), {target.data(), 4097, 1, 4097 * 3}));
  EXPECT_FALSE(ScalePixels(Rows(pixels, 2, 2), {target.data(), 2, 2, 5})) << "a stride shorter than a row";
  EXPECT_FALSE(ScalePixels(Rows(pixels, 2, 2), {nullptr, 2, 2, 6}));
  EXPECT_FALSE(ScalePixels({nullptr, 2, 2, 6}, {target.data(), 2, 2, 6}));
}

}  // namespace
}  // namespace varnox::toolkit
