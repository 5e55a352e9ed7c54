#include "tools/pack/output_file.h"

#include <random>
#include <string>
#include <vector>

#include "tools/pack/pack_error.h"

namespace varnox::pack {

OutputFile::OutputFile(const std::filesystem::path& destination) : destination_(destination) {
  std::random_device random;
  temporary_ = destination;
  temporary_ += ".tmp" + std::to_string(random() % 1000000);
  stream_.open(temporary_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!stream_) throw PackError(destination.string() + ": cannot be written");
}

OutputFile::~OutputFile() {
  if (committed_) return;
  stream_.close();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

void OutputFile::Commit() {
  stream_.flush();
  const bool good = static_cast<bool>(stream_);
  stream_.close();
  if (!good) throw PackError(destination_.string() + ": write error (disk full?)");
  std::error_code error;
  std::filesystem::rename(temporary_, destination_, error);
  if (error) throw PackError(destination_.string() + ": cannot be replaced (" + error.message() + ")");
  committed_ = true;
}

std::uint32_t PeChecksum(std::istream& stream, std::uint64_t checksumOffset) {
  stream.clear();
  stream.seekg(0);
  std::vector<char> buffer(1 << 20);
  std::uint64_t sum = 0;
  std::uint64_t offset = 0;
  while (stream) {
    stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::size_t got = static_cast<std::size_t>(stream.gcount());
    if (got == 0) break;
    if (got % 2) buffer[got++] = 0;  // only ever at the very end of the file
    for (std::size_t i = 0; i < got; i += 2, offset += 2) {
      if (offset == checksumOffset || offset == checksumOffset + 2) continue;
      sum += static_cast<std::uint8_t>(buffer[i]) | (static_cast<std::uint8_t>(buffer[i + 1]) << 8);
      sum = (sum & 0xFFFF) + (sum >> 16);
    }
  }
  stream.clear();
  stream.seekg(0, std::ios::end);
  const auto length = static_cast<std::uint64_t>(stream.tellg());
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + length);
}

}  // namespace varnox::pack
