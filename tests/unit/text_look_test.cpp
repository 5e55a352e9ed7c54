// The link's colour against the system's scheme and the high-contrast
// flag, and how a picture fills the width of a box of another shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include "toolkit/picture_scaling.h"
#include "ui/text_look.h"

namespace varnox::ui {
namespace {

constexpr std::uint32_t kWindowsLink = 0x00CC6600;  // Windows' own link colour, RGB(0, 102, 204)
constexpr std::uint32_t kWindowsFace = 0x00F0F0F0;
constexpr std::uint32_t kWineLink = 0x00E0E0E0;  // Wine's scheme uses it for hovering, not links
constexpr std::uint32_t kWineFace = 0x00F5F5F5;
constexpr std::uint32_t kBlack = 0, kYellow = 0x0000FFFF, kWhite = 0x00FFFFFF;

TEST(TextLook, TheLinkTakesTheSystemsLinkColourUnlessItWouldNotStandOut) {
  struct Case {
    const char* scheme;
    bool visited;
    bool highContrast;
    std::uint32_t link, background, expected;
  } cases[] = {
      {"Windows", false, false, kWindowsLink, kWindowsFace, kWindowsLink},
      {"Windows, opened", true, false, kWindowsLink, kWindowsFace, kLinkVisitedPurple},
      {"Wine's light grey", false, false, kWineLink, kWineFace, kLinkBlue},
      {"Wine's light grey, opened", true, false, kWineLink, kWineFace, kLinkVisitedPurple},
      {"a dark scheme, flag off", false, false, kYellow, kBlack, kYellow},
      {"a dark scheme, flag off, opened: purple is unreadable", true, false, kYellow, kBlack, kYellow},
      {"high contrast, opened", true, true, kYellow, kBlack, kYellow},
      {"high contrast keeps even a poor colour", false, true, kWineLink, kWhite, kWineLink},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkColour(c.visited, c.highContrast, c.link, c.background), c.expected) << c.scheme;
  }
  EXPECT_NEAR(ContrastRatio(kBlack, kWhite), 21.0, 0.01);
  EXPECT_NEAR(ContrastRatio(kWhite, kWhite), 1.0, 0.01);
}

TEST(PictureFilling, TheWholeWidthWithRowsCutOrItsEdgeRowsRepeated) {
  struct Case {
    toolkit::PictureSize source, target;
    toolkit::PixelArea shown;
    int top, height;
  } cases[] = {
      {{634, 78}, {634, 78}, {0, 0, 634, 78}, 0, 78},      // its own size
      {{634, 78}, {1268, 156}, {0, 0, 634, 78}, 0, 156},   // twice
      {{634, 78}, {722, 78}, {0, 5, 634, 68}, 0, 78},      // wider: rows off the top and bottom
      {{1268, 156}, {1232, 195}, {0, 0, 1268, 156}, 21, 152},  // taller (a Thai font's dialog): edge rows
      {{634, 78}, {4096, 1}, {0, 38, 634, 1}, 0, 1},       // never less than a row
      {{634, 78}, {0, 78}, {0, 0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    const toolkit::WidthFilling filling = toolkit::FillWidth(c.source, c.target);
    EXPECT_EQ(std::tie(filling.shown.left, filling.shown.top, filling.shown.width, filling.shown.height, filling.top,
                       filling.height),
              std::tie(c.shown.left, c.shown.top, c.shown.width, c.shown.height, c.top, c.height))
        << c.target.width << "x" << c.target.height << ": rows " << filling.shown.top << "+" << filling.shown.height
        << " into " << filling.top << "+" << filling.height;
  }
}

}  // namespace
}  // namespace varnox::ui
