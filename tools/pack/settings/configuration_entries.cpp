#include "tools/pack/settings/configuration_entries.h"

#include "res/dotnet_releases.h"
#include "res/program_types.h"
#include "res/string_table.h"
#include "res/texts.h"

namespace varnox::pack {

namespace {

template <typename Named>
std::optional<std::uint32_t> IdByName(std::span<const Named> entries, std::string_view name) {
  for (const Named& entry : entries) {
    if (name == entry.name) return entry.id;
  }
  return std::nullopt;
}

template <typename Named>
std::string NamesOf(std::span<const Named> entries, std::string_view lastSeparator) {
  std::vector<const char*> names;
  for (const Named& entry : entries) names.push_back(entry.name);
  return NameList(names, lastSeparator);
}

}  // namespace

const std::vector<ConfigurationEntry>& ConfigurationEntries() {
  static const std::vector<ConfigurationEntry> entries = {
      {IDS_PROGRAM_TYPE, "processor mode of the payload (x86, x64, x32Only; any other text: Any)"},
      {IDS_PRODUCT_NAME, "product display name"},
      {IDS_REQUIRED_DISK_MB, "free disk space required in the temporary folder's drive, MB"},
      {IDS_DOTNET_20, ".NET 2.0: minimum service pack (below 0: not acceptable)"},
      {IDS_DOTNET_30, ".NET 3.0: minimum service pack (below 0: not acceptable)"},
      {IDS_DOTNET_35, ".NET 3.5: minimum service pack (below 0: not acceptable)"},
      {IDS_DOTNET_40_CLIENT, ".NET 4.0 Client: minimum servicing level (below 0: not acceptable)"},
      {IDS_DOTNET_40_FULL, ".NET 4.0 Full: minimum servicing level (below 0: not acceptable)"},
      {IDS_DOTNET_45_CLIENT, ".NET 4.5 Client: minimum servicing level (below 0: not acceptable)"},
      {IDS_DOTNET_45_FULL, ".NET 4.5 Full: minimum servicing level (below 0: not acceptable)"},
      {IDS_ADMIN_REQUIRED, "administrator rights required (\"0\": no, anything else: yes)"},
      {IDS_DOTNET_46_FULL, ".NET 4.6 Full: minimum servicing level (below 0: not acceptable)"},
      {IDS_DOTNET_472_FULL, ".NET 4.7.2 Full: acceptable unless below 0"},
      {IDS_HELP_PAGE, "help page address"},
      {IDS_LINK_DOTNET_20, "download page for .NET 2.0"},
      {IDS_LINK_DOTNET_3, "download page for .NET 3.0 and 3.5"},
      {IDS_LINK_DOTNET_45, "download page for .NET 4.5"},
      {IDS_LINK_DOTNET_46, "download page for .NET 4.6"},
      {IDS_LINK_DOTNET_472, "download page for .NET 4.7.2"},
      {IDS_DEFAULT_LANGUAGE, "default language: the packed one shown when none is the user's (a LANGID, 0407; "
                             "empty: the stub's own)"},
      {IDS_ZERO_GUID, "zero GUID text (not read by the bootstrapper)"},
  };
  return entries;
}

std::string MeaningOf(std::uint32_t id) {
  for (const ConfigurationEntry& entry : ConfigurationEntries()) {
    if (entry.id == id) return entry.meaning;
  }
  if ((id >= 101 && id <= 137) || res::IsTranslatableText(id)) return "message text";
  return "not read by the bootstrapper";
}

std::span<const res::DotNetRow> DotNetRows() { return res::kDotNetRows; }

std::optional<std::uint32_t> DotNetRowId(std::string_view row) { return IdByName(DotNetRows(), row); }

std::span<const res::DotNetLink> DotNetLinks() { return res::kDotNetLinks; }

std::optional<std::uint32_t> DotNetLinkId(std::string_view release) { return IdByName(DotNetLinks(), release); }

std::span<const char* const> ProgramTypes() { return res::kProgramTypes; }

bool IsProgramType(std::string_view type) {
  for (const char* known : res::kProgramTypes) {
    if (type == known) return true;
  }
  return false;
}

std::string NameList(std::span<const char* const> names, std::string_view lastSeparator) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? lastSeparator : std::string_view(", ");
    list += names[i];
  }
  return list;
}

std::string NameList(std::span<const res::DotNetRow> rows, std::string_view lastSeparator) {
  return NamesOf(rows, lastSeparator);
}

std::string NameList(std::span<const res::DotNetLink> links, std::string_view lastSeparator) {
  return NamesOf(links, lastSeparator);
}

}  // namespace varnox::pack
