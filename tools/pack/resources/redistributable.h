// The .NET Framework redistributable a build carries: a signed PE program
// whose release the packer reads from its version resource (or an author
// states), stored as resources of their own (payload/redistributable.h)
// beside the payload.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/base/given_file.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

// Its name beside a project file that inspect --json made.
inline constexpr const char* kRedistributableFileName = "dotnet-redist.exe";

struct Redistributable {
  std::uint64_t size = 0;
  std::uint32_t release = 0;
  std::string name;                   // "4.8", or "4.8.1 or later" for a release beyond the table's own
  std::optional<std::string> signer;  // the signer's common name, when the signature names one
};

// Reads the redistributable |file|, taking the release |stated| when the
// table of known redistributables does not know the file. Throws PackError
// naming how the file was given: not a PE executable, not signed, a release
// that cannot be told or that the table contradicts.
Redistributable ReadRedistributable(const GivenFile& file, std::optional<std::uint32_t> stated);

// The redistributable |resources| carry, as a build wrote it; nothing when
// they carry none. Throws PackError for one whose release record is damaged.
std::optional<Redistributable> CarriedRedistributable(const TypeMap& resources);

// "4.8 (release 528040), 1234 bytes, signed by Microsoft Corporation", as
// build and inspect tell it (the signer escaped for a terminal).
std::string DescribeRedistributable(const Redistributable& redistributable);

// The redistributable's own bytes among |resources|; null when they carry none.
const ResourceData* RedistributableFile(const TypeMap& resources);

// The resource type, and the records of the file and its release.
ResourceKey RedistributableType();
void AddRedistributable(TypeMap& resources, const std::filesystem::path& file, const Redistributable& read,
                        std::uint16_t language);

}  // namespace varnox::pack
