/*
 * Turns a signed .NET Framework installer program into a size, a release number, a display name
 * and a signer, and moves it in and out of a resource tree. ReadRedistributable checks a file on
 * disk and settles its release from the version resource or the stated number; AddRedistributable
 * then stores the file and a small release record under one resource type. CarriedRedistributable
 * takes the release from that record, not from the program's version again. ReadHeaders serves
 * both directions, since it reads through ResourceData whether the bytes are in a file or in a
 * resource.
 */
#include "tools/pack/resources/redistributable.h"

#include <array>
#include <span>

#include "payload/redistributable.h"
#include "res/dotnet_redistributables.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/codecs/signer_names.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/version_resource.h"

namespace varnox::pack {

namespace {

constexpr std::uint16_t kFileExecutable = 0x0002;
constexpr std::uint16_t kFileDll = 0x2000;
// Far more than a signature with its chain takes.
constexpr std::uint32_t kMaxCertificateTable = 4u << 20;

// What the headers of a PE program tell, read from its bytes wherever they
// are (a file, or a resource of an installer).
struct ProgramHeaders {
  bool executable = false;  // an image that runs: not a DLL, not an object file
  std::vector<std::uint8_t> certificateTable;
};

// Keeps two outcomes apart: nothing for headers that are malformed or cut short, and headers with
// an empty certificateTable for a well-formed program that has no signature.
std::optional<ProgramHeaders> ReadHeaders(const ResourceData& data) {
  auto read = [&data](std::uint64_t offset, std::size_t size) -> std::optional<std::vector<std::uint8_t>> {
    std::vector<std::uint8_t> bytes(size);
    if (data.ReadAt(offset, bytes) != size) return std::nullopt;
    return bytes;
  };
  const auto dos = read(0, 64);
  if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
  const std::uint32_t pe = ReadU32(dos->data() + 60);
  // Covers the 4-byte signature, the 20-byte file header and the first 2 bytes of the optional
  // header, so the characteristics are at 4 + 18 = 22 and the magic at 24.
  const auto file = read(pe, 24 + 2);
  if (!file || !std::equal(file->begin(), file->begin() + 4, "PE\0\0")) return std::nullopt;
  const std::uint16_t characteristics = ReadU16(file->data() + 22);
  const std::uint16_t magic = ReadU16(file->data() + 24);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
  const std::uint64_t optional = pe + 24;
  const std::uint64_t directories = optional + (magic == kPe32Magic ? 96 : 112);
  // The directory count is the field just before the directories. With pe at 0x80 in a PE32 image
  // the directories start at 0xF8, the count is at 0xF4 and the security entry at 0xF8 + 32 =
  // 0x118.
  const auto count = read(directories - 4, 4);
  if (!count) return std::nullopt;
  ProgramHeaders headers;
  headers.executable = (characteristics & kFileExecutable) && !(characteristics & kFileDll);
  constexpr std::uint32_t kSecurity = 4;
  if (ReadU32(count->data()) <= kSecurity) return headers;
  const auto security = read(directories + 8 * kSecurity, 8);
  if (!security) return std::nullopt;
  // Unlike the other directories, this one holds a file offset and not an RVA, so no section has
  // to be looked up.
  const std::uint32_t offset = ReadU32(security->data());
  const std::uint32_t size = ReadU32(security->data() + 4);
  if (offset == 0 || size == 0) return headers;
  // Refused before the read, which allocates the whole size the file claims.
  if (size > kMaxCertificateTable) return std::nullopt;
  auto table = read(offset, size);
  if (!table) return std::nullopt;
  headers.certificateTable = std::move(*table);
  return headers;
}

std::string VersionText(const ProductVersion& version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
         std::to_string(version[3]);
}

// The known redistributable of that version: the last of its major and
// minor version whose first build it reaches.
const res::DotNetRedistributable* KnownOfVersion(const ProductVersion& version) {
  const res::DotNetRedistributable* found = nullptr;
  for (const res::DotNetRedistributable& known : res::kDotNetRedistributables) {
    // There is no early exit, so the last match wins, which relies on the table listing the builds
    // of one version in rising order. If rows of the same version began at builds 100 and 200,
    // build 150 would give the first, 250 the second and 50 neither.
    if (known.major == version[0] && known.minor == version[1] && version[2] >= known.build) found = &known;
  }
  return found;
}

std::string NameOfRelease(std::uint32_t release) {
  const res::DotNetRedistributable* known = res::RedistributableOfRelease(release);
  if (!known) return "release " + std::to_string(release);
  // Only the table's last row is open-ended. The test compares addresses, so the row must be the
  // table's own element and not a copy.
  if (known == &res::kDotNetRedistributables.back() && release != known->release) {
    return std::string(known->name) + " or later";
  }
  return known->name;
}

std::string KnownList() {
  return std::string(res::kDotNetRedistributables.front().name) + " to " + res::kDotNetRedistributables.back().name;
}

}  // namespace

Redistributable ReadRedistributable(const GivenFile& file, std::optional<std::uint32_t> stated) {
  const std::string given = file.givenAs + " " + TerminalSafe(file.path.string());
  const ResourceData data = ResourceData::FromFile(file.path);
  const auto headers = ReadHeaders(data);
  if (!headers || !headers->executable) {
    throw PackError(given + ": not a .NET Framework redistributable: not a PE executable");
  }
  // Being signed means here that the certificate table has bytes; whether the signature holds is
  // decided by the installer when it runs the program.
  if (headers->certificateTable.empty()) {
    throw PackError(given + ": not signed: the installer runs a redistributable only when its Authenticode "
                            "signature holds, so give it as Microsoft signed it");
  }
  Redistributable read;
  read.size = data.size;
  read.signer = SignerCommonName(headers->certificateTable);
  std::optional<ProductVersion> version;
  try {
    version = ProductVersionOf(ReadResourceTree(PeImage(file.path)));
  } catch (const PackError& error) {
    // Parsing errors do not say how the file was given, so that is put in front of them.
    throw PackError(given + ": " + error.what());
  }
  const res::DotNetRedistributable* known = version ? KnownOfVersion(*version) : nullptr;
  if (known) {
    // The file's own version outranks the stated release: a statement may repeat what the table
    // says but not change it.
    if (stated && *stated != known->release) {
      throw PackError(given + ": it installs .NET Framework " + known->name + " (release " +
                      std::to_string(known->release) + "), not the release " + std::to_string(*stated) +
                      " stated for it");
    }
    read.release = known->release;
  } else if (stated) {
    // A statement for an unknown file is bounded below only, so a release newer than the table is
    // accepted and gets its name from NameOfRelease.
    if (!res::RedistributableOfRelease(*stated)) {
      throw PackError(given + ": the release " + std::to_string(*stated) + " stated for it is older than " +
                      res::kDotNetRedistributables.front().name + " (release " +
                      std::to_string(res::kDotNetRedistributables.front().release) +
                      "), the oldest redistributable an installer carries");
    }
    read.release = *stated;
  } else {
    throw PackError(given + ": " +
                    (version ? "version " + VersionText(*version) + " is not a .NET Framework redistributable this tool knows (" +
                                   KnownList() + ")"
                             : std::string("no version resource tells which .NET Framework it installs")) +
                    "; state the release it installs (--dotnet-redist-release, \"dotnetRedistRelease\")");
  }
  read.name = NameOfRelease(read.release);
  return read;
}

std::string DescribeRedistributable(const Redistributable& redistributable) {
  return redistributable.name + " (release " + std::to_string(redistributable.release) + "), " +
         std::to_string(redistributable.size) + " bytes, " +
         (redistributable.signer ? "signed by " + TerminalSafe(*redistributable.signer)
                                 : std::string("signed (the signature names no signer)"));
}

ResourceKey RedistributableType() { return ResourceKey::Name(WideToUtf16(payload::kRedistributableType)); }

std::optional<Redistributable> CarriedRedistributable(const TypeMap& resources) {
  const auto names = resources.find(RedistributableType());
  // No such type at all means nothing is carried; a type with only one of its two records is an
  // error. The checks for empty language maps also make the begin() calls below valid.
  if (names == resources.end()) return std::nullopt;
  const auto file = names->second.find(ResourceKey::Id(payload::kRedistributableFileId));
  const auto release = names->second.find(ResourceKey::Id(payload::kRedistributableReleaseId));
  if (file == names->second.end() || file->second.empty() || release == names->second.end() ||
      release->second.empty()) {
    throw PackError("the .NET Framework redistributable's resources are incomplete (a build writes both of them)");
  }
  const std::vector<std::uint8_t> record = release->second.begin()->second.Load();
  // The length must be right before ReadU32 takes the number from the record.
  if (record.size() != payload::kRedistributableReleaseBytes) {
    throw PackError("the .NET Framework redistributable's release record has " + std::to_string(record.size()) +
                    " bytes, not " + std::to_string(payload::kRedistributableReleaseBytes));
  }
  const ResourceData& data = file->second.begin()->second;
  Redistributable carried;
  carried.size = data.size;
  carried.release = ReadU32(record.data());
  carried.name = NameOfRelease(carried.release);
  // Headers that do not parse are no error here; they just leave the signer unset.
  if (const auto headers = ReadHeaders(data)) carried.signer = SignerCommonName(headers->certificateTable);
  return carried;
}

// The pointer refers into |resources| and lasts only as long as that entry does. A missing release
// record goes unnoticed here, where CarriedRedistributable would throw.
const ResourceData* RedistributableFile(const TypeMap& resources) {
  const auto names = resources.find(RedistributableType());
  if (names == resources.end()) return nullptr;
  const auto file = names->second.find(ResourceKey::Id(payload::kRedistributableFileId));
  if (file == names->second.end() || file->second.empty()) return nullptr;
  return &file->second.begin()->second;
}

// Writes both records in the same language, replacing what that language had;
// CarriedRedistributable rejects a tree with just one of them.
void AddRedistributable(TypeMap& resources, const std::filesystem::path& file, const Redistributable& read,
                        std::uint16_t language) {
  NameMap& names = resources[RedistributableType()];
  names[ResourceKey::Id(payload::kRedistributableFileId)][language] = ResourceData::FromFile(file, read.size);
  std::vector<std::uint8_t> record(payload::kRedistributableReleaseBytes);
  WriteU32(record.data(), read.release);
  names[ResourceKey::Id(payload::kRedistributableReleaseId)][language] = ResourceData::FromBytes(std::move(record));
}

}  // namespace varnox::pack
