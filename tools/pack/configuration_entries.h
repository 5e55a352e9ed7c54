// The string-table entries that configure a build, with what each means, for
// the packer's friendly options and for inspect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnox::pack {

struct ConfigurationEntry {
  std::uint32_t id;
  const char* meaning;
};

// Every configuration entry the bootstrapper reads, in id order.
const std::vector<ConfigurationEntry>& ConfigurationEntries();

// The meaning of any string-table id (a configuration entry or a message).
std::string MeaningOf(std::uint32_t id);

// The .NET rows that --dotnet accepts ("2.0", "4.5-full", ...) and their ids.
std::optional<std::uint32_t> DotNetRowId(const std::string& row);
std::string DotNetRowNames();

// The releases that --dotnet-link accepts ("2.0", "3", "4.5", "4.6", "4.7.2").
std::optional<std::uint32_t> DotNetLinkId(const std::string& version);

}  // namespace varnox::pack
