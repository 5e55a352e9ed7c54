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

  // Reads the stream's 5 property bytes. False when they are not valid, ask
  // for a dictionary above |maxDictionaryBytes|, or the memory for it cannot
  // be had.
  bool Start(std::span<const std::uint8_t> properties, std::uint32_t maxDictionaryBytes);

  struct Step {
    std::size_t consumed = 0;  // of the input
    std::size_t produced = 0;  // into the output
    bool ok = true;            // false: the stream is damaged
  };
  // Decodes what |input| holds into |output|, as far as either goes.
  Step Decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnox::payload
