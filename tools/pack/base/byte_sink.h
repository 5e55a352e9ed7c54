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
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void Write(const void* bytes, std::size_t size) override {
    out_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }

 private:
  std::ostream& out_;
};

}  // namespace varnox::pack
