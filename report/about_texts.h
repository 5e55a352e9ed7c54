// The texts of the About box and of the message dialog's system-menu item,
// each made from the product name that the build's string table holds.
#pragma once

#include <cstdint>
#include <string>

#include "cmdline/build_configuration.h"

namespace varnox::report {

struct ProductVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t patch = 0;
  std::int32_t build = 0;
};

// "&About Quelby..."; empty when the build has no such item.
std::wstring AboutMenuItem(const cmdline::BuildConfiguration& config);
// "About Quelby".
std::wstring AboutCaption(const cmdline::BuildConfiguration& config);
// "Quelby Version 1.2.3.4": the installer's own version under the
// product's name.
std::wstring VersionLine(const cmdline::BuildConfiguration& config, const ProductVersion& version);

}  // namespace varnox::report
