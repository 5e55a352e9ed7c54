// The version an image's version resource (RT_VERSION) gives it: the fixed
// part of VS_VERSIONINFO, which names the product's version as four numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

inline constexpr std::uint16_t kTypeVersion = 16;

// major, minor, build, revision.
using ProductVersion = std::array<std::uint16_t, 4>;

// The product version of VS_VERSIONINFO's fixed part in |bytes|; nothing
// when they are no such block or carry no fixed part.
std::optional<ProductVersion> ProductVersionOf(const std::vector<std::uint8_t>& bytes);

// The product version of the first version resource of |resources| (in id,
// then language order); nothing when there is none or it holds none.
std::optional<ProductVersion> ProductVersionOf(const TypeMap& resources);

}  // namespace varnox::pack
