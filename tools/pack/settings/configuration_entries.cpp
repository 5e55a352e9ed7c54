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
  // The value each takes in the shipped stub is not the packer's to know:
  // it reads the stub's own.
  static const std::vector<ConfigurationEntry> entries = {
#define VARNOX_SETTING(id, value, meaning) {id, meaning},
#include "res/settings.def"
#undef VARNOX_SETTING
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
