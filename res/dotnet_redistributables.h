// The .NET Framework redistributables (offline and web installers alike)
// that the packer recognises by their version resource, with the release
// each installs: the lowest "Release" value that version leaves in the
// 4.x Full key on any Windows, and its minor version, which the installer's
// 4.x rows read as the servicing level.
#pragma once

#include <array>
#include <cstdint>

#include "res/dotnet_releases.h"

namespace varnox::res {

struct DotNetRedistributable {
  const char* name;       // "4.8"
  std::uint32_t release;  // 528040
  // The product version's major, minor and build from which a redistributable
  // is this release (a later build of one minor version is the same release,
  // up to the next one's first build).
  std::uint16_t major, minor, build;
};

// In release order.
inline constexpr std::array<DotNetRedistributable, 6> kDotNetRedistributables = {{
    {"4.6.2", 394802, 4, 6, 1590},
    {"4.7", 460798, 4, 7, 2053},
    {"4.7.1", 461308, 4, 7, 2558},
    {"4.7.2", 461808, 4, 7, 3062},
    {"4.8", 528040, 4, 8, 3761},
    {"4.8.1", 533320, 4, 8, 9032},
}};

// The known release |release| belongs to: the last one whose first release
// number it reaches; null below the first.
constexpr const DotNetRedistributable* RedistributableOfRelease(std::uint32_t release) {
  const DotNetRedistributable* found = nullptr;
  for (const DotNetRedistributable& known : kDotNetRedistributables) {
    if (release >= known.release) found = &known;
  }
  return found;
}

// Whether a machine passes the .NET check once the 4.x release |release| is
// installed, for the rows' values |rows| (in res::kDotNetRows' order, as the
// check takes them: below 0 not acceptable). Its minor version is the
// servicing level the 4.x rows read; 4.7.2's row goes by the release
// itself; no 4.x setup installs 2.0, 3.0 or 3.5.
constexpr bool RedistributableSatisfies(const std::array<std::int32_t, 9>& rows, std::uint32_t release) {
  const DotNetRedistributable* known = RedistributableOfRelease(release);
  if (!known) return false;
  const std::int32_t level = known->minor;
  // The 4.x rows from 4.0 Client on, and the level below which a release is
  // not the row's; the last is 4.7.2's.
  constexpr std::int32_t kLowestLevel[] = {0, 0, 5, 5, 6};
  for (std::size_t four = 0; four < 5; ++four) {
    const std::int32_t value = rows[3 + four];
    if (value >= 0 && level >= kLowestLevel[four] && level >= value) return true;
  }
  return rows[8] >= 0 && release >= kFirst472Release;
}

}  // namespace varnox::res
