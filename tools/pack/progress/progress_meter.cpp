#include "tools/pack/progress/progress_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace varnox::pack {

namespace {

constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
constexpr std::chrono::seconds kLongest{99 * 3600 + 59 * 60 + 59};
// Far above any disk, and safely inside what a 64-bit count holds.
constexpr double kFastest = 1e18;

std::string FormatRate(double bytesPerSecond) {
  return FormatBytes(static_cast<std::uint64_t>(std::min(bytesPerSecond, kFastest))) + "/s";
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // 1023.95 would be printed as 1024.0: the next unit says it better.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.*f %s", value < 9.995 ? 2 : 1, value, kUnits[unit]);
  return text;
}

std::string FormatDuration(std::chrono::seconds duration) {
  const auto seconds = static_cast<unsigned long long>(std::clamp(duration, std::chrono::seconds{0}, kLongest).count());
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", seconds / 60, seconds % 60);
  }
  return text;
}

std::string FormatProgress(std::uint64_t done, std::uint64_t total, double bytesPerSecond) {
  const std::string text = FormatBytes(done) + " of " + FormatBytes(total);
  if (!(bytesPerSecond > 0)) return text;
  // Rounded up: "0:00 left" only once nothing is.
  const double left = std::ceil(static_cast<double>(total - std::min(done, total)) / bytesPerSecond);
  const std::chrono::seconds leftSeconds =
      left >= static_cast<double>(kLongest.count()) ? kLongest : std::chrono::seconds{static_cast<long long>(left)};
  return text + "  " + FormatRate(bytesPerSecond) + "  " + FormatDuration(leftSeconds) + " left";
}

std::string FormatFinished(std::uint64_t done, std::chrono::milliseconds elapsed) {
  const std::string text =
      FormatBytes(done) + " in " + FormatDuration(std::chrono::duration_cast<std::chrono::seconds>(elapsed));
  if (elapsed.count() <= 0) return text;
  return text + "  " + FormatRate(static_cast<double>(done) * 1000 / static_cast<double>(elapsed.count()));
}

}  // namespace varnox::pack
