#include "tools/pack/codecs/lzma_block_encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "tools/pack/base/pack_error.h"
#include "tools/pack/platform/coder_memory.h"

// The reference coder's C interface; its folder is on this file's include
// path only.
#include "LzmaEnc.h"

namespace varnox::pack {

namespace {

void* Allocate(void*, size_t size) { return AllocateCoderMemory(size); }
void Release(void*, void* address) { ReleaseCoderMemory(address); }
ISzAlloc g_allocator = {&Allocate, &Release};

// The smallest the decoder takes.
constexpr std::uint64_t kSmallestDictionary = 1u << 12;

struct EncoderDeleter {
  void operator()(void* encoder) const { LzmaEnc_Destroy(encoder, &g_allocator, &g_allocator); }
};
using Encoder = std::unique_ptr<void, EncoderDeleter>;

// The coder's C streams over ours. An exception must not cross the C code:
// it is kept, the coder told of a failure, and thrown again once it returns.
struct InStream {
  ISeqInStream base;
  const BlockReader* read;
  std::exception_ptr failure;
};
static_assert(std::is_standard_layout_v<InStream>);

SRes ReadInto(void* stream, void* into, size_t* size) {
  auto* self = reinterpret_cast<InStream*>(stream);
  try {
    *size = (*self->read)(std::span<std::uint8_t>(static_cast<std::uint8_t*>(into), *size));
    return SZ_OK;
  } catch (...) {
    self->failure = std::current_exception();
    *size = 0;
    return SZ_ERROR_READ;
  }
}

struct OutStream {
  ISeqOutStream base;
  ByteSink* out;
  std::exception_ptr failure;
};
static_assert(std::is_standard_layout_v<OutStream>);

size_t WriteFrom(void* stream, const void* bytes, size_t size) {
  auto* self = reinterpret_cast<OutStream*>(stream);
  try {
    self->out->Write(bytes, size);
    return size;
  } catch (...) {
    self->failure = std::current_exception();
    return 0;
  }
}

// The coder's report of how far it has come, every 128 KB or so of input.
struct ProgressStream {
  ICompressProgress base;
  toolkit::ProgressCounter* counter;
  std::uint64_t reported;
};
static_assert(std::is_standard_layout_v<ProgressStream>);

SRes ReportProgress(void* stream, UInt64 coded, UInt64) {
  auto* self = reinterpret_cast<ProgressStream*>(stream);
  if (coded > self->reported && coded != static_cast<UInt64>(-1)) {  // -1: not known
    self->counter->Add(coded - self->reported);
    self->reported = coded;
  }
  return SZ_OK;
}

class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
  void Write(const void* bytes, std::size_t size) override {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), first, first + size);
  }

 private:
  std::vector<std::uint8_t>& m_bytes;
};

}  // namespace

std::uint32_t EncodeLzmaStream(std::uint64_t size, const BlockReader& read, ByteSink& out, int level,
                               std::uint32_t maxDictionaryBytes, toolkit::ProgressCounter* progress) {
  CLzmaEncProps properties;
  LzmaEncProps_Init(&properties);
  properties.level = level;
  // As large as the block, within the limit: decoding allocates it, and no
  // more is of use. The coder would state it rounded up to 2^n or
  // 3 * 2^(n-1) in the header, which could ask the installer for more than
  // the block; the header is made to state what the coder used.
  const std::uint32_t dictionary = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(std::min<std::uint64_t>(size, maxDictionaryBytes), kSmallestDictionary));
  properties.dictSize = dictionary;
  properties.numThreads = 1;
  // No position bits: instructions start at any byte, so aligning the
  // coder's model to 4-byte positions (the default) buys nothing on code.
  properties.pb = 0;
  LzmaEncProps_Normalize(&properties);

  const Encoder encoder(LzmaEnc_Create(&g_allocator));
  if (!encoder) throw PackError("LZMA compression failed (out of memory)");
  std::uint8_t header[LZMA_PROPS_SIZE];
  SizeT headerSize = LZMA_PROPS_SIZE;
  SRes result = LzmaEnc_SetProps(encoder.get(), &properties);
  if (result == SZ_OK) result = LzmaEnc_WriteProperties(encoder.get(), header, &headerSize);
  if (result != SZ_OK || headerSize != LZMA_PROPS_SIZE) {
    throw PackError("LZMA compression failed (coder error " + std::to_string(result) + ")");
  }
  for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<std::uint8_t>(dictionary >> (8 * i));
  out.Write(header, sizeof header);

  InStream in{{&ReadInto}, &read, nullptr};
  OutStream coded{{&WriteFrom}, &out, nullptr};
  ProgressStream report{{&ReportProgress}, progress, 0};
  result = LzmaEnc_Encode(encoder.get(), &coded.base, &in.base, progress ? &report.base : nullptr, &g_allocator,
                          &g_allocator);
  if (in.failure) std::rethrow_exception(in.failure);
  if (coded.failure) std::rethrow_exception(coded.failure);
  if (result != SZ_OK) throw PackError("LZMA compression failed (coder error " + std::to_string(result) + ")");
  // The coder does not report its last stretch.
  if (progress && size > report.reported) progress->Add(size - report.reported);
  return dictionary;
}

EncodedBlock EncodeLzmaBlock(std::span<const std::uint8_t> bytes, int level, std::uint32_t maxDictionaryBytes) {
  std::size_t taken = 0;
  const BlockReader read = [&](std::span<std::uint8_t> into) {
    const std::size_t count = std::min(into.size(), bytes.size() - taken);
    std::copy_n(bytes.data() + taken, count, into.data());
    taken += count;
    return count;
  };
  EncodedBlock block;
  VectorSink out(block.stream);
  block.dictionaryBytes = EncodeLzmaStream(bytes.size(), read, out, level, maxDictionaryBytes);
  return block;
}

}  // namespace varnox::pack
