#include "tools/pack/resources/installer_manifest.h"

#include <string_view>
#include <vector>

#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/pe/reading_limits.h"

namespace varnox::pack {

namespace {

constexpr char kWhich[] = ": its payload manifest (resource TOOLKIT 101)";

// Counts the fields as the parser will meet them (runs of '*' separate
// them) and refuses too many, or one too long, before any is stored.
void CheckFields(std::string_view text, const std::string& file) {
  std::size_t fields = 0;
  std::size_t length = 0;
  for (const char c : text) {
    if (c == '*') {
      length = 0;
      continue;
    }
    if (length++ == 0 && (++fields + 2) / 3 > kMaxManifestRecords) {
      throw PackError(file + kWhich + " holds more than " + std::to_string(kMaxManifestRecords) +
                      " records, more than an installer has resource ids for");
    }
    if (length > kMaxManifestFieldLength) {
      throw PackError(file + kWhich + ": record " + std::to_string((fields + 2) / 3) + " has a field of more than " +
                      std::to_string(kMaxManifestFieldLength) +
                      " characters, longer than any path the installer writes");
    }
  }
}

}  // namespace

InstallerManifest ReadInstallerManifest(const ResourceData& data, const std::string& file) {
  if (data.size > kMaxManifestBytes) {
    throw PackError(file + kWhich + " has " + CountOf(data.size, "byte") + ", more than the " +
                    std::to_string(kMaxManifestBytes) + " that " + std::to_string(kMaxManifestRecords) +
                    " records of the longest names take");
  }
  InstallerManifest manifest;
  manifest.size = data.size;
  const std::vector<std::uint8_t> bytes = data.Load();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  CheckFields(text, file);
  // Bytes as Latin-1: the packer writes ASCII, which every code page reads alike.
  payload::ManifestMap parsed;
  manifest.valid = payload::ParseManifest(text, parsed) == payload::ManifestParse::kOk;
  for (auto& [id, record] : parsed) {
    manifest.records[id] = {record.m_dwID, record.m_lSize, std::move(record.m_strFileName)};
  }
  return manifest;
}

}  // namespace varnox::pack
