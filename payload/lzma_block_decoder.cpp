#include "payload/lzma_block_decoder.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

// The reference coder's C interface; its folder is on this file's include
// path only.
#include "LzmaDec.h"

namespace varnox::payload {

namespace {

// The coder's allocations, from the C heap: a failed one comes back as null
// and becomes SZ_ERROR_MEM, never an exception.
std::atomic<std::size_t> g_allocationLimit{SIZE_MAX};

void* Allocate(void*, size_t size) { return size > g_allocationLimit.load() ? nullptr : std::malloc(size); }
void Release(void*, void* address) { std::free(address); }
ISzAlloc g_allocator = {&Allocate, &Release};

std::atomic<int> g_liveDictionaries{0};

}  // namespace

struct LzmaBlockDecoder::State {
  CLzmaDec decoder;
  bool allocated = false;
};

LzmaBlockDecoder::LzmaBlockDecoder() : m_state(std::make_unique<State>()) { LzmaDec_Construct(&m_state->decoder); }

LzmaBlockDecoder::~LzmaBlockDecoder() { Release(); }

void LzmaBlockDecoder::Release() {
  if (!m_state->allocated) return;
  LzmaDec_Free(&m_state->decoder, &g_allocator);
  m_state->allocated = false;
  --g_liveDictionaries;
}

int LzmaBlockDecoder::LiveDictionaries() { return g_liveDictionaries.load(); }

void LzmaBlockDecoder::SetAllocationLimitForTesting(std::size_t bytes) { g_allocationLimit = bytes; }

LzmaBlockDecoder::StartResult LzmaBlockDecoder::Start(std::span<const std::uint8_t> properties,
                                                      std::uint32_t maxDictionaryBytes) {
  CLzmaProps decoded;
  if (properties.size() != LZMA_PROPS_SIZE ||
      LzmaProps_Decode(&decoded, properties.data(), LZMA_PROPS_SIZE) != SZ_OK ||
      decoded.dicSize > maxDictionaryBytes) {
    return StartResult::kInvalid;
  }
  Release();
  const SRes allocated = LzmaDec_Allocate(&m_state->decoder, properties.data(), LZMA_PROPS_SIZE, &g_allocator);
  // The properties were checked above: what is left to fail is memory.
  if (allocated != SZ_OK) return allocated == SZ_ERROR_MEM ? StartResult::kNoMemory : StartResult::kInvalid;
  m_state->allocated = true;
  ++g_liveDictionaries;
  LzmaDec_Init(&m_state->decoder);
  return StartResult::kOk;
}

LzmaBlockDecoder::Step LzmaBlockDecoder::Decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  Step step;
  if (!m_state->allocated) {
    step.ok = false;
    return step;
  }
  SizeT produced = output.size();
  SizeT consumed = input.size();
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  const SRes result =
      LzmaDec_DecodeToBuf(&m_state->decoder, output.data(), &produced, input.data(), &consumed, LZMA_FINISH_ANY, &status);
  step.consumed = consumed;
  step.produced = produced;
  step.ok = result == SZ_OK;
  return step;
}

}  // namespace varnox::payload
