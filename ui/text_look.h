// Plain rules for how the windows' own texts look, beside the system's:
// the heading's size against the body's, and the link's colour.
#pragma once

#include <cstdint>

namespace varnox::ui {

// The heading's letters at 96 DPI when the body's height is not known
// (Tahoma 8 point's are 11 pixels), and how much taller than the body's
// they are.
inline constexpr int kHeadingEmAt96 = 12;
inline constexpr int kHeadingStepAt96 = 1;

// The heading's letter height in pixels: |step| above the body's
// |bodyEm| (its cell less its internal leading), or |fallback| when that is
// not known (0 or less).
int HeadingEmHeight(int bodyEm, int step, int fallback);

// The link's colour on |background|, colours as 0x00BBGGRR: the system's
// link colour |systemLink|; once opened, purple. Under a high-contrast theme
// the system's colour always. Otherwise a colour that would not stand out
// from the background (less than 3:1, as a scheme that uses the link colour
// for something else has it: Wine's light grey) gives way: the system's
// link colour to blue, purple to the system's link colour.
std::uint32_t LinkColour(bool visited, bool highContrast, std::uint32_t systemLink, std::uint32_t background);

// The contrast ratio of two colours as the web's accessibility rules
// measure it (1 to 21), with the sRGB curve taken as a square.
double ContrastRatio(std::uint32_t one, std::uint32_t other);

inline constexpr std::uint32_t kLinkBlue = 0x00FF0000;
inline constexpr std::uint32_t kLinkVisitedPurple = 0x00800080;

}  // namespace varnox::ui
