// The .NET Framework releases a build may require and the download pages it
// may offer, each with its string-table entry: the names the packer's
// options and project files give them, and the order and version numbers
// the installer goes by.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "res/string_table.h"

namespace varnox::res {

// A release the build may accept: its entry holds the lowest service pack
// (for 4.x the lowest servicing level) it accepts, below 0 for none.
struct DotNetRow {
  const char* name;
  std::uint32_t id;
};

// In the order the installer checks them, which is the entries' order.
inline constexpr std::array<DotNetRow, 9> kDotNetRows = {{
    {"2.0", IDS_DOTNET_20},
    {"3.0", IDS_DOTNET_30},
    {"3.5", IDS_DOTNET_35},
    {"4.0-client", IDS_DOTNET_40_CLIENT},
    {"4.0-full", IDS_DOTNET_40_FULL},
    {"4.5-client", IDS_DOTNET_45_CLIENT},
    {"4.5-full", IDS_DOTNET_45_FULL},
    {"4.6-full", IDS_DOTNET_46_FULL},
    {"4.7.2-full", IDS_DOTNET_472_FULL},
}};

// The first release number of 4.7.2 (the "Release" value of the 4.x Full
// key), by which its row is told apart.
inline constexpr std::uint32_t kFirst472Release = 461808;

// A download page, offered when the release a failure names has this major
// version and, where given, this minor version and build.
struct DotNetLink {
  const char* name;
  std::uint32_t id;
  std::int32_t major;
  std::optional<std::int32_t> minor;
  std::optional<std::int32_t> build;
};

// In the entries' order; no release matches two of them.
inline constexpr std::array<DotNetLink, 5> kDotNetLinks = {{
    {"2.0", IDS_LINK_DOTNET_20, 2, std::nullopt, std::nullopt},
    {"3", IDS_LINK_DOTNET_3, 3, std::nullopt, std::nullopt},
    {"4.5", IDS_LINK_DOTNET_45, 4, 5, std::nullopt},
    {"4.6", IDS_LINK_DOTNET_46, 4, 6, std::nullopt},
    {"4.7.2", IDS_LINK_DOTNET_472, 4, 7, 2},
}};

}  // namespace varnox::res
