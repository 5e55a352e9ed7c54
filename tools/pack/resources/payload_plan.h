// Which payload files become which resources, and the manifest that names
// them: the program gets the lowest id (the bootstrapper runs the
// lowest-numbered program file), the other files follow in path order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnox::pack {

struct PayloadFile {
  std::filesystem::path source;
  std::wstring name;  // relative to the workspace, backslash-separated
  std::uint64_t size = 0;
  std::uint32_t id = 0;
};

struct PayloadPlan {
  std::vector<PayloadFile> files;  // program first
  std::string manifest;            // the manifest text (ASCII)
};

// Plans every regular file under |folder|. |program| is a path relative to
// |folder| ('/' or '\'); without it the one file ending in ".exe" is the
// program. Throws PackError for names the manifest cannot carry or the
// bootstrapper would not run, case-only duplicates, oversized files, and a
// missing or ambiguous program.
PayloadPlan PlanPayload(const std::filesystem::path& folder, const std::optional<std::string>& program);

// The names (in lower case) of the files in |names| that another name uses
// as a folder: "a" and "a\b", letter case aside as Windows sees it. A
// workspace cannot hold both, so the second one written would fail.
std::set<std::wstring> FilesUsedAsFolders(std::span<const std::wstring_view> names);

// The information block as it goes at the end of a file: marker, block,
// six final bytes (zero), with |padding| zero bytes before the marker.
// Throws PackError when the bootstrapper could not find the block: empty,
// longer than 4,106 bytes, or holding the marker itself.
std::vector<std::uint8_t> MakeInfoTrailer(const std::vector<std::uint8_t>& block, std::size_t padding = 0);

}  // namespace varnox::pack
