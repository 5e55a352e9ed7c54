// One block's LZMA stream decoded a piece at a time into the caller's
// buffer, so that neither the block nor a file of it is ever whole in
// memory; the only large allocation is the stream's dictionary, which is
// refused above the limit it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace varnox::payload {

class LzmaBlockDecoder {
 public:
  LzmaBlockDecoder();
  ~LzmaBlockDecoder();
  LzmaBlockDecoder(const LzmaBlockDecoder&) = delete;
  LzmaBlockDecoder& operator=(const LzmaBlockDecoder&) = delete;

  enum class StartResult { kOk, kInvalid, kNoMemory };
  // Reads the stream's 5 property bytes and allocates the dictionary they
  // ask for. kInvalid when they are not valid or ask for more than
  // |maxDictionaryBytes|; kNoMemory when the memory cannot be had, which
  // says nothing about the stream.
  StartResult Start(std::span<const std::uint8_t> properties, std::uint32_t maxDictionaryBytes);

  // Decoders whose dictionary is allocated right now, in this process: what
  // decoding holds at its peak.
  static int LiveDictionaries();
  // Every allocation of the coder above |bytes| fails from now on, as it
  // would on a machine short of memory; SIZE_MAX lifts the limit.
  static void SetAllocationLimitForTesting(std::size_t bytes);

  struct Step {
    std::size_t consumed = 0;  // of the input
    std::size_t produced = 0;  // into the output
    bool ok = true;            // false: the stream is damaged
  };
  // Decodes what |input| holds into |output|, as far as either goes.
  Step Decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

 private:
  void Release();

  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace varnox::payload
