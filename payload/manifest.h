// The payload manifest: resource TOOLKIT 101, a flat text of fields
// separated by '*', in records of three: resource id, file name (a path
// relative to the workspace, backslash-separated), size in bytes. Written by
// the packer, read by the bootstrapper; both use this one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnox::payload {

inline constexpr std::uint32_t kManifestResourceId = 101;
inline constexpr std::uint32_t kFirstPayloadResourceId = 102;
inline constexpr wchar_t kResourceType[] = L"TOOLKIT";

// One manifest record.
struct CResourceFile {
  std::uint32_t m_dwID = 0;
  std::int32_t m_lSize = 0;
  std::wstring m_strFileName;
};

using ManifestMap = std::map<std::uint32_t, CResourceFile>;

enum class ManifestParse {
  kOk,
  // The text ends right after a file name: a record without its size.
  kMissingSize,
};

// Reads |text| into |records|; a later record for an id replaces an earlier
// one. Runs of '*' count as one separator; a trailing id without a file name
// is dropped.
ManifestParse ParseManifest(std::wstring_view text, ManifestMap& records);
// The same for bytes read as Latin-1 (each byte the code point of its
// value), as the packer reads a manifest: without a wide copy of the whole
// text.
ManifestParse ParseManifest(std::string_view bytes, ManifestMap& records);

// The manifest text for |records|, in the order given. Names must be valid
// payload names (see PayloadNameProblem).
std::wstring WriteManifest(const std::vector<CResourceFile>& records);

// True when the bootstrapper would run a file of this name: it contains
// ".exe" (any letter case) somewhere after its first character.
bool IsProgramFile(std::wstring_view fileName);

// The longest path of a payload file that the installer writes, and so
// removes again: MAX_PATH without its terminator.
inline constexpr std::size_t kMaxPayloadPathLength = 259;
// The longest workspace folder in a standard temporary folder (at most 100
// characters, which the installer's choice of folder keeps to): the folder,
// a separator and a braced GUID.
inline constexpr std::size_t kMaxStandardWorkspaceLength = 100 + 1 + 38;
// The longest payload name that fits below such a workspace.
inline constexpr std::size_t kMaxPayloadNameLength = kMaxPayloadPathLength - kMaxStandardWorkspaceLength - 1;

// Why |name| cannot be a payload file name, or nothing when it can: it must
// be a relative path that stays inside the workspace (no drive, root, UNC or
// device form, no "." or ".." element, no ':' stream), with Windows-valid
// elements, at most kMaxPayloadNameLength characters, and it cannot carry
// '*', the manifest's separator. The packer and the installer both ask it.
std::optional<std::wstring> PayloadNameProblem(std::wstring_view name);

}  // namespace varnox::payload
