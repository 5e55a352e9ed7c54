// The string-table entries that configure a build, with what each means, for
// the packer's friendly options and for inspect.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "res/dotnet_releases.h"

namespace varnox::pack {

struct ConfigurationEntry {
  std::uint32_t id;
  const char* meaning;
};

// Every configuration entry the bootstrapper reads, in id order.
const std::vector<ConfigurationEntry>& ConfigurationEntries();

// The meaning of any string-table id (a configuration entry or a message).
std::string MeaningOf(std::uint32_t id);

// The .NET rows ("2.0", "4.5-full", ...) that --dotnet and "dotnet" accept,
// in id order.
std::span<const res::DotNetRow> DotNetRows();
std::optional<std::uint32_t> DotNetRowId(std::string_view row);

// The releases ("2.0", "3", "4.5", "4.6", "4.7.2") that have a download page,
// for --dotnet-link and "dotnetLinks", in id order.
std::span<const res::DotNetLink> DotNetLinks();
std::optional<std::uint32_t> DotNetLinkId(std::string_view release);

// The processor modes a build may name ("x86", "x64", "x32Only", "Any").
std::span<const char* const> ProgramTypes();
bool IsProgramType(std::string_view type);

// "a, b, c or d": the names of a table, for usage texts and errors.
std::string NameList(std::span<const char* const> names, std::string_view lastSeparator = " or ");
std::string NameList(std::span<const res::DotNetRow> rows, std::string_view lastSeparator = " or ");
std::string NameList(std::span<const res::DotNetLink> links, std::string_view lastSeparator = " or ");

}  // namespace varnox::pack
