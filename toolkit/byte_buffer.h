// A byte buffer whose allocation may fail without ending the process. The
// installer is built without exceptions, so a container that cannot get its
// memory aborts; large buffers whose failure the caller can report come
// from here instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace varnox::toolkit {

class ByteBuffer {
 public:
  // Nothing when the memory cannot be had.
  static std::optional<ByteBuffer> TryAllocate(std::size_t size) {
    ByteBuffer buffer;
    buffer.bytes_.reset(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)));
    if (!buffer.bytes_) return std::nullopt;
    buffer.size_ = size;
    return buffer;
  }

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> span() { return {bytes_.get(), size_}; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  ByteBuffer() = default;

  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace varnox::toolkit
