// Where written bytes go: a file being made, a stream, a checksum.
#pragma once

#include <cstddef>
#include <ostream>

namespace varnox::pack {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const void* bytes, std::size_t size) = 0;
};

class StreamSink final : public ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : m_out(out) {}
  void Write(const void* bytes, std::size_t size) override {
    m_out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }

 private:
  std::ostream& m_out;
};

}  // namespace varnox::pack
