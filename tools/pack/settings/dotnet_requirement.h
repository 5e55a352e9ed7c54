// Which .NET Framework releases an installer accepts, read from its
// entries as the installer's own check reads them, told in words; and the
// rule that a build naming any .NET row accepts only the rows it names.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "res/dotnet_releases.h"
#include "tools/pack/settings/build_settings.h"
#include "tools/pack/settings/string_settings.h"

namespace varnox::pack {

// Each row's value as the installer's check takes it, in the rows' order:
// below 0 not acceptable, else the lowest service pack (4.x: servicing
// level) accepted.
using DotNetRowValues = std::array<std::int32_t, res::kDotNetRows.size()>;

// Whether |setting| is the family of .NET rows (--dotnet, "dotnet").
bool IsDotNetRowSetting(const StringSetting& setting);

// A build that names one row or more (|options.namesDotNetRows|) leaves no
// other row at the stub's default: each row it does not set becomes "-1"
// (not acceptable). A build that names none is left as it is; so are
// entries --set or "strings" give, which are written as they stand.
void AcceptOnlyNamedDotNetRows(BuildOptions& options);

// The rows' values from the entries |entry| gives (nothing: a missing entry,
// which the installer reads as empty text), with the installer's rule that
// a plain 2.0 or 3.0 requirement is a 3.5 one.
DotNetRowValues EffectiveDotNetRows(const std::function<std::optional<std::string>(std::uint32_t)>& entry);
// The same from a whole string table, as a packed installer holds it.
DotNetRowValues EffectiveDotNetRows(const std::map<std::uint32_t, std::u16string>& table);

// Whether a machine passes the check once the 4.x release |release| (a
// "Release" value) is installed: its minor version is the servicing level
// the 4.x rows read, and 4.7.2's row goes by the release itself. No 4.x
// release installs 2.0, 3.0 or 3.5.
bool ReleaseSatisfies(const DotNetRowValues& rows, std::uint32_t release);

// "needs .NET Framework 4.7.2 or later (release 461808)": what a machine
// must have for the check to pass.
std::string DescribeDotNetRequirement(const DotNetRowValues& rows);

}  // namespace varnox::pack
