#include "tools/pack/lzma_block_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/pack/pack_error.h"

// The reference coder's C interface; its folder is on this file's include
// path only.
#include "LzmaEnc.h"

namespace varnox::pack {

namespace {

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }
ISzAlloc g_allocator = {&Allocate, &Release};

}  // namespace

EncodedBlock EncodeLzmaBlock(std::span<const std::uint8_t> bytes, int level, std::uint32_t maxDictionaryBytes) {
  CLzmaEncProps properties;
  LzmaEncProps_Init(&properties);
  properties.level = level;
  // The largest size the format can state (2^n or 3 * 2^(n-1)) that is no
  // larger than the block: decoding allocates it, and no more is of use.
  const std::uint64_t wanted = std::max<std::uint64_t>(std::min<std::uint64_t>(bytes.size(), maxDictionaryBytes), 1u << 12);
  std::uint32_t dictionary = 1u << 12;
  for (std::uint32_t size = 1u << 12; size <= wanted && size != 0; size <<= 1) {
    dictionary = size;
    if (size + size / 2 <= wanted) dictionary = size + size / 2;
  }
  properties.dictSize = dictionary;
  properties.numThreads = 1;
  // No position bits: instructions start at any byte. On 130 MB of x86-64
  // DLLs this came out 0.6 % smaller than the default of 2 and no slower.
  properties.pb = 0;
  LzmaEncProps_Normalize(&properties);

  EncodedBlock block;
  // Incompressible data grows by a little: room for that and the header.
  SizeT capacity = bytes.size() + bytes.size() / 16 + (64u << 10);
  block.stream.resize(LZMA_PROPS_SIZE + capacity);
  SizeT propertiesSize = LZMA_PROPS_SIZE;
  const SRes result = LzmaEncode(block.stream.data() + LZMA_PROPS_SIZE, &capacity, bytes.data(), bytes.size(),
                                 &properties, block.stream.data(), &propertiesSize, 0, nullptr, &g_allocator,
                                 &g_allocator);
  if (result != SZ_OK || propertiesSize != LZMA_PROPS_SIZE) {
    throw PackError("LZMA compression failed (coder error " + std::to_string(result) + ")");
  }
  block.stream.resize(LZMA_PROPS_SIZE + capacity);
  block.dictionaryBytes = static_cast<std::uint32_t>(block.stream[1]) | (static_cast<std::uint32_t>(block.stream[2]) << 8) |
                          (static_cast<std::uint32_t>(block.stream[3]) << 16) |
                          (static_cast<std::uint32_t>(block.stream[4]) << 24);
  return block;
}

}  // namespace varnox::pack
