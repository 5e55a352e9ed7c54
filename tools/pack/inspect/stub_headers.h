// The headers of an installer held to its stub's: which fields a build
// sets, where it sets them, and what a header byte is, for verify-stub's
// answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/pe/pe_image.h"

namespace varnox::pack {

// "0x1a2b": offsets as verify-stub names them.
std::string Hex(std::uint64_t value);

// What the header byte at |offset| is: "headers, offset 0x3c (the DOS
// header and stub)".
std::string HeaderPlace(const PeImage& image, std::uint64_t offset);

// The header fields a build sets, zeroed so that the rest can be compared;
// PlacementDifference then holds them to what the build sets.
std::vector<std::uint8_t> ComparableHeaders(const PeImage& image, std::size_t resourceIndex);

// Headers without what signing and tagging write: the checksum and the
// certificate table's directory.
std::vector<std::uint8_t> UnsignedHeaders(std::vector<std::uint8_t> headers, const PeImage& image);

// The header fields a build sets (the resource section's size and place,
// the relocations' section and directory, the image size) as the build
// sets them for the installer's resources: so the loader applies the
// stub's relocations, all of them and nothing else. Null when they are.
std::optional<std::string> PlacementDifference(const PeImage& installer, const PeImage& stub,
                                               std::size_t resourceIndex);

}  // namespace varnox::pack
