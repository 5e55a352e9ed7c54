#include "ui/text_look.h"

namespace varnox::ui {

int HeadingEmHeight(int bodyEm, int step, int fallback) { return bodyEm > 0 ? bodyEm + step : fallback; }

namespace {

constexpr double kLeastContrast = 3.0;

double Luminance(std::uint32_t colour) {
  auto channel = [colour](int shift) {
    const double value = static_cast<double>((colour >> shift) & 0xFF) / 255.0;
    return value * value;
  };
  return 0.2126 * channel(0) + 0.7152 * channel(8) + 0.0722 * channel(16);
}

bool StandsOut(std::uint32_t colour, std::uint32_t background) {
  return ContrastRatio(colour, background) >= kLeastContrast;
}

}  // namespace

double ContrastRatio(std::uint32_t one, std::uint32_t other) {
  const double a = Luminance(one) + 0.05;
  const double b = Luminance(other) + 0.05;
  return a > b ? a / b : b / a;
}

std::uint32_t LinkColour(bool visited, bool highContrast, std::uint32_t systemLink, std::uint32_t background) {
  if (highContrast) return systemLink;
  const std::uint32_t link = StandsOut(systemLink, background) ? systemLink : kLinkBlue;
  if (!visited) return link;
  return StandsOut(kLinkVisitedPurple, background) ? kLinkVisitedPurple : link;
}

}  // namespace varnox::ui
