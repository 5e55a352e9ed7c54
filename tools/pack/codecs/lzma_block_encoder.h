// One block of payload bytes as a raw LZMA stream, with the reference
// coder: 5 property bytes, then the coded data, no end mark (the block
// index holds the decoded length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tools/pack/base/byte_sink.h"
#include "toolkit/progress_counter.h"

namespace varnox::pack {

// Where a coder takes a block's bytes from: as many as fit in |into|, 0 at
// the end. It may throw; the coder then stops and EncodeLzmaStream throws
// the same.
using BlockReader = std::function<std::size_t(std::span<std::uint8_t> into)>;

// Codes the |size| bytes |read| gives into |out|: the properties, then the
// data, as it goes. The coder reads into its own window and writes through
// a 64 KB buffer, so what it holds is its tables for the dictionary (about
// 11.5 to 13.5 times the dictionary, see the README), whatever |size| is.
// |level| as the coder counts it (0 fastest to 9 smallest); the dictionary
// is no larger than |size| or |maxDictionaryBytes|. Returns the dictionary,
// what decoding will allocate. The bytes coded are added to |progress| as
// the coder goes, when there is one (what it has read is no measure: it
// reads a whole dictionary ahead). Throws PackError when the coder fails
// (memory), or what |read| or |out| threw.
std::uint32_t EncodeLzmaStream(std::uint64_t size, const BlockReader& read, ByteSink& out, int level,
                               std::uint32_t maxDictionaryBytes, toolkit::ProgressCounter* progress = nullptr);

struct EncodedBlock {
  std::vector<std::uint8_t> stream;
  std::uint32_t dictionaryBytes = 0;  // what decoding it will allocate
};

// The same for bytes in memory, coded into memory.
EncodedBlock EncodeLzmaBlock(std::span<const std::uint8_t> bytes, int level, std::uint32_t maxDictionaryBytes);

}  // namespace varnox::pack
