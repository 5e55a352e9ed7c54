// Whether a .NET Framework release that the build accepts is installed, read
// from the registry keys that the framework's setup writes. The build names,
// for each of nine releases, "not acceptable" or "acceptable from service
// pack n on" (string-table entries 138 to 148); the first acceptable release
// is the one a failed check names to the user.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "checks/requirements.h"
#include "cmdline/build_configuration.h"
#include "log/diagnostic_log.h"
#include "platform/registry.h"

namespace varnox::checks {

// A "Version" value of the setup keys: major, minor, build, revision.
using FrameworkVersion = std::array<std::int32_t, 4>;

// Splits |text| at '.' and reads each piece as a signed decimal number;
// missing pieces are 0.
FrameworkVersion ParseFrameworkVersion(std::wstring_view text);

// The rows' values as the check takes them (the rule for a plain 2.0 or
// 3.0 requirement applied), in res::kDotNetRows' order: below 0 not
// acceptable.
using DotNetRowValues = std::array<std::int32_t, 9>;
DotNetRowValues ReadDotNetRows(const cmdline::BuildConfiguration& config);

struct DotNetServices {
  const cmdline::BuildConfiguration& config;
  const platform::IRegistry& registry;
  log::DiagnosticLog& log;
};

// True when an acceptable release is installed. Fills |requirement| with the
// first acceptable release of the build (left as it was when none is), and
// logs the configuration and every release found.
bool CheckDotNet(const DotNetServices& services, DotNetRequirement& requirement);

}  // namespace varnox::checks
