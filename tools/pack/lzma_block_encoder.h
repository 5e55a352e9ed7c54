// One block of payload bytes as a raw LZMA stream, with the reference
// coder: 5 property bytes, then the coded data, no end mark (the block
// index holds the decoded length).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnox::pack {

struct EncodedBlock {
  std::vector<std::uint8_t> stream;
  std::uint32_t dictionaryBytes = 0;  // what decoding it will allocate
};

// |level| as the coder counts it (0 fastest to 9 smallest); the dictionary
// is no larger than the block or |maxDictionaryBytes|. Throws PackError when
// the coder fails (memory).
EncodedBlock EncodeLzmaBlock(std::span<const std::uint8_t> bytes, int level, std::uint32_t maxDictionaryBytes);

}  // namespace varnox::pack
