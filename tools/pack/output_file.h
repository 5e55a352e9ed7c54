// An output written to a temporary file beside its destination and renamed
// into place only when complete, so a failed run leaves no file behind.
#pragma once

#include <filesystem>
#include <fstream>

namespace varnox::pack {

class OutputFile {
 public:
  // Throws PackError when the temporary file cannot be made.
  explicit OutputFile(const std::filesystem::path& destination);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::fstream& stream() { return stream_; }
  const std::filesystem::path& temporaryPath() const { return temporary_; }
  // Flushes, closes and renames over the destination.
  void Commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  std::fstream stream_;
  bool committed_ = false;
};

// The PE checksum of the file |stream| holds (read back in chunks), with the
// four bytes at |checksumOffset| counted as zero.
std::uint32_t PeChecksum(std::istream& stream, std::uint64_t checksumOffset);

}  // namespace varnox::pack
