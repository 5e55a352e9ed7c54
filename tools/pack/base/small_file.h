// Inputs small enough to hold whole: pictures, translations, project files,
// information blocks, manifests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnox::pack {

// The whole of a small file; throws PackError, naming the file, when it is
// larger than |limit| bytes or cannot be read.
std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);
// The same, its refusals led by how the file was given ("--info", or
// "project.json: pictures.banner").
std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& path, std::size_t limit,
                                        const std::string& givenAs);

}  // namespace varnox::pack
