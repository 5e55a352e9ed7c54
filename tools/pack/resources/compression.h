// A payload packed into solid LZMA blocks: files ordered so that alike ones
// sit together (by extension, then name), their bytes one after another,
// cut into blocks of about the size asked for, each block one LZMA stream,
// the blocks compressed at once on every core. A file that does not shrink
// (cabinets, archives, pictures) is stored as it is, outside the blocks.
//
// Nothing is held whole: each file streams into its block's coder, and the
// coded blocks go to temporary files beside the output, so a build holds
// the coders' tables and little else whatever the payload's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "payload/block_index.h"
#include "tools/pack/base/output_file.h"
#include "tools/pack/pe/resource_tree.h"
#include "toolkit/progress_counter.h"
#include "tools/pack/resources/payload_plan.h"

namespace varnox::pack {

// How a build stores its payload: each file as it is, or in solid LZMA
// blocks.
enum class Compression { kNone, kLzma };

struct CompressionName {
  Compression method;
  const char* name;  // as --compress and the project file's "compress" give it
};
inline constexpr CompressionName kCompressionNames[] = {{Compression::kNone, "none"}, {Compression::kLzma, "lzma"}};

std::optional<Compression> CompressionNamed(std::string_view name);

// What --block-size and the project file's "blockSizeMB" take, in MB.
inline constexpr std::uint32_t kMinBlockSizeMB = 1;
inline constexpr std::uint32_t kMaxBlockSizeMB = 1024;
inline constexpr std::uint32_t kDefaultBlockSizeMB = 64;

struct CompressedPayload {
  payload::BlockIndex index;
  std::vector<ResourceData> blocks;  // index.blocks' streams, in order, in |scratch|
  std::set<std::uint32_t> storedIds;  // files whose own resource keeps their bytes
  // One file a coder that ran, each block appended to its coder's: kept
  // until the output is written, removed then.
  std::vector<std::unique_ptr<ScratchFile>> scratch;
};

// |output| is where the installer will go: the coded blocks wait in
// temporary files beside it. Each payload byte coded, or read for a stored
// file's CRC-32, is added to |progress| when there is one, from the coders'
// threads. Throws PackError when a file cannot be read or changed since it
// was planned, a temporary file cannot be written, or the coder fails.
CompressedPayload CompressPayload(const PayloadPlan& plan, std::uint32_t blockSizeMB,
                                  const std::filesystem::path& output, toolkit::ProgressCounter* progress = nullptr);

// Where |files|, in their packing order, are cut into blocks: the index of
// each block's first file. As many blocks as |blockBytes| needs, of about
// equal size so that the cores finish together, and each cut moved to the
// nearest place within an eighth of a block where one family of files ends
// (d3dcompiler_33.dll ... d3dcompiler_47.dll): a family cut in two pays for
// its first file twice, 0.16 MB of 13.8 on 124 MB of Wine's DLLs.
std::vector<std::size_t> BlockStarts(const std::vector<const PayloadFile*>& files, std::uint64_t blockBytes);

// One line a block and the largest dictionary, for the build's report.
std::vector<std::string> DescribeCompression(const CompressedPayload& payload);

}  // namespace varnox::pack
