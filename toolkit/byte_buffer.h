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
    buffer.m_bytes.reset(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)));
    if (!buffer.m_bytes) return std::nullopt;
    buffer.m_size = size;
    return buffer;
  }

  std::uint8_t* data() { return m_bytes.get(); }
  const std::uint8_t* data() const { return m_bytes.get(); }
  std::size_t size() const { return m_size; }
  std::span<std::uint8_t> span() { return {m_bytes.get(), m_size}; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  ByteBuffer() = default;

  std::unique_ptr<std::uint8_t[], Free> m_bytes;
  std::size_t m_size = 0;
};

}  // namespace varnox::toolkit
