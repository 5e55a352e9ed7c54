#include "payload/lzma_block_decoder.h"

#include <cstdlib>

// The reference coder's C interface; its folder is on this file's include
// path only.
#include "LzmaDec.h"

namespace varnox::payload {

namespace {

// The coder's allocations, from the C heap: a failed one comes back as null
// and becomes SZ_ERROR_MEM, never an exception.
void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }
ISzAlloc g_allocator = {&Allocate, &Release};

}  // namespace

struct LzmaBlockDecoder::State {
  CLzmaDec decoder;
  bool allocated = false;
};

LzmaBlockDecoder::LzmaBlockDecoder() : state_(std::make_unique<State>()) { LzmaDec_Construct(&state_->decoder); }

LzmaBlockDecoder::~LzmaBlockDecoder() {
  if (state_->allocated) LzmaDec_Free(&state_->decoder, &g_allocator);
}

bool LzmaBlockDecoder::Start(std::span<const std::uint8_t> properties, std::uint32_t maxDictionaryBytes) {
  CLzmaProps decoded;
  if (properties.size() != LZMA_PROPS_SIZE ||
      LzmaProps_Decode(&decoded, properties.data(), LZMA_PROPS_SIZE) != SZ_OK ||
      decoded.dicSize > maxDictionaryBytes) {
    return false;
  }
  if (state_->allocated) LzmaDec_Free(&state_->decoder, &g_allocator);
  state_->allocated = LzmaDec_Allocate(&state_->decoder, properties.data(), LZMA_PROPS_SIZE, &g_allocator) == SZ_OK;
  if (!state_->allocated) return false;
  LzmaDec_Init(&state_->decoder);
  return true;
}

LzmaBlockDecoder::Step LzmaBlockDecoder::Decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  Step step;
  if (!state_->allocated) {
    step.ok = false;
    return step;
  }
  SizeT produced = output.size();
  SizeT consumed = input.size();
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  const SRes result =
      LzmaDec_DecodeToBuf(&state_->decoder, output.data(), &produced, input.data(), &consumed, LZMA_FINISH_ANY, &status);
  step.consumed = consumed;
  step.produced = produced;
  step.ok = result == SZ_OK;
  return step;
}

}  // namespace varnox::payload
