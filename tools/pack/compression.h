// A payload packed into solid LZMA blocks: files ordered so that alike ones
// sit together (by extension, then name), their bytes one after another,
// cut into blocks of about the size asked for, each block one LZMA stream,
// the blocks compressed at once on every core. A file that does not shrink
// (cabinets, archives, pictures) is stored as it is, outside the blocks.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "payload/block_index.h"
#include "tools/pack/payload_plan.h"

namespace varnox::pack {

inline constexpr std::uint32_t kDefaultBlockSizeMB = 64;

struct CompressedPayload {
  payload::BlockIndex index;
  std::vector<std::vector<std::uint8_t>> blocks;  // index.blocks' streams, in order
  std::set<std::uint32_t> storedIds;              // files whose own resource keeps their bytes
};

// Throws PackError when a file cannot be read or changed since it was
// planned, or the coder fails.
CompressedPayload CompressPayload(const PayloadPlan& plan, std::uint32_t blockSizeMB);

// One line a block and the largest dictionary, for the build's report.
std::vector<std::string> DescribeCompression(const CompressedPayload& payload);

}  // namespace varnox::pack
