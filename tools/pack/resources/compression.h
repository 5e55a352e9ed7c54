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
// The default: no size given, the build chooses it from the payload's size
// (AutomaticBlockSizeMB), so that the bytes never depend on the machine.
inline constexpr std::uint32_t kAutomaticBlockSizeMB = 0;
// Below this much to compress the default is one block, as large as this.
inline constexpr std::uint32_t kOneBlockSizeMB = 64;
// From kParallelFromMB on, the default aims at kParallelBlocks blocks (two
// cores busy), none larger than kMaxParallelBlockMB, the coder's largest
// dictionary: a larger block gains little but what a family keeps whole.
// Smaller blocks code faster on many cores and make a larger installer
// (the README's frontier): 16 MB blocks of 127 MB of DLLs, 1.3 % larger.
inline constexpr std::uint32_t kParallelFromMB = 16;
inline constexpr std::uint32_t kParallelBlocks = 2;
inline constexpr std::uint32_t kMinParallelBlockMB = 8;
inline constexpr std::uint32_t kMaxParallelBlockMB = 32;
// A family of files up to this size stays in one block with the default
// plan: its members share most of their bytes, and each cut through it pays
// for about one member again (d3dx9_*.dll, 58 MB in 27 files, cut in two:
// 3.54 MB instead of 2.63).
inline constexpr std::uint32_t kMaxWholeFamilyMB = 64;

struct CompressedPayload {
  payload::BlockIndex index;
  std::vector<ResourceData> blocks;  // index.blocks' streams, in order, in |scratch|
  std::set<std::uint32_t> storedIds;  // files whose own resource keeps their bytes
  // One file a coder that ran, each block appended to its coder's: kept
  // until the output is written, removed then.
  std::vector<std::unique_ptr<ScratchFile>> scratch;
};

// The block size the default gives |compressibleBytes| of files, in MB:
// kOneBlockSizeMB below kParallelFromMB, else the size that makes about
// kParallelBlocks blocks, within kMinParallelBlockMB..kMaxParallelBlockMB.
std::uint32_t AutomaticBlockSizeMB(std::uint64_t compressibleBytes);

// |blockSizeMB| kAutomaticBlockSizeMB: AutomaticBlockSizeMB of the files
// that shrink, planned by FamilyBlockStarts (as is a size given that equals
// it, so that a build made again from what inspect reports is the same);
// any other size by BlockStarts.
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

// The default's plan: runs of one family (see BlockStarts) up to
// kMaxWholeFamilyMB are never cut, a larger one is cut by BlockStarts; the
// runs are then taken in order into blocks, each cut put between two runs
// where it comes nearest to |blockBytes| of files since the last cut. A
// family as large as a block or more makes a block of its own. The blocks
// are coded at once, so the largest family bounds the build's time and the
// many others keep the remaining cores busy.
std::vector<std::size_t> FamilyBlockStarts(const std::vector<const PayloadFile*>& files, std::uint64_t blockBytes);

// One line a block and the largest dictionary, for the build's report.
std::vector<std::string> DescribeCompression(const CompressedPayload& payload);

}  // namespace varnox::pack
