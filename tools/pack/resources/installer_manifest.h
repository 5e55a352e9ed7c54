// A built installer's payload manifest, read as the installer reads it,
// within what an installer can hold (reading_limits.h): a manifest of more
// records than there are resource ids, or of fields longer than any path,
// is refused before it is parsed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "payload/manifest.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

// One record of the manifest: the resource, its file's name and size.
struct ManifestRecord {
  std::uint32_t id = 0;
  std::int32_t size = 0;
  std::wstring name;
};
using ManifestRecords = std::map<std::uint32_t, ManifestRecord>;

struct InstallerManifest {
  std::uint64_t size = 0;  // bytes
  bool valid = true;       // false when it ends after a file name
  ManifestRecords records;
};

// Reads resource TOOLKIT 101 of the installer |file|. Throws PackError,
// naming the file, the resource and the limit, for a manifest longer than
// kMaxManifestBytes, of more than kMaxManifestRecords records, or with a
// field longer than kMaxManifestFieldLength.
InstallerManifest ReadInstallerManifest(const ResourceData& data, const std::string& file);

}  // namespace varnox::pack
