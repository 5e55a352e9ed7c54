// An output written to a temporary file beside its destination and renamed
// into place only when complete, so a failed run leaves no file behind.
#pragma once

#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/base/byte_sink.h"
#include "tools/pack/platform/exclusive_file.h"

namespace varnox::pack {

// Throws PackError when |output| may not be written: it is one of |inputs|
// (the same file, however named), or something other than a regular file
// is there (a device, a folder), which replacing would destroy.
void CheckOutputPath(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs);

// Makes a new, empty file beside |destination|, named as it is with a
// suffix from |nextSuffix| added, never through whatever is at a name
// already: the suffix is asked again while the name is taken on disk or
// |reserved| (when given) says it is kept for something else. |held| keeps
// the file from being swapped until released; |openAs| names it for
// opening. Throws PackError when no name can be made.
std::filesystem::path CreateTemporaryBeside(const std::filesystem::path& destination,
                                            const std::function<std::string()>& nextSuffix,
                                            const std::function<bool(const std::filesystem::path&)>& reserved,
                                            ExclusiveFile& held, std::filesystem::path& openAs);

// Writes |bytes| as the whole of |output| through an OutputFile, after
// CheckOutputPath against |inputs|: a failed write leaves no file behind.
void WriteWholeFile(const std::filesystem::path& output, std::string_view bytes,
                    const std::vector<std::filesystem::path>& inputs);

class OutputFile {
 public:
  // Throws PackError when the temporary file cannot be made. The temporary
  // file's name is the destination's with |nextSuffix| added (by default
  // ".tmp" and a random number), asked again while names are taken.
  explicit OutputFile(const std::filesystem::path& destination, std::function<std::string()> nextSuffix = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::fstream& stream() { return m_stream; }
  // Flushes, closes and renames over the destination.
  void Commit();

 private:
  std::filesystem::path m_destination;
  std::filesystem::path m_temporary;
  ExclusiveFile m_held;
  std::fstream m_stream;
  bool m_committed = false;
};

// A temporary file beside the output for what is too large to hold in
// memory until the output is written (coded blocks), removed when this
// goes. Written in order, read back through path() once flushed.
class ScratchFile final : public ByteSink {
 public:
  // Throws PackError, naming |beside| and |purpose|, when it cannot be made.
  ScratchFile(const std::filesystem::path& beside, const std::string& purpose);
  ~ScratchFile() override;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends; throws PackError when the bytes cannot be written.
  void Write(const void* bytes, std::size_t size) override;
  // Throws PackError when what was written could not all be.
  void Flush();
  std::uint64_t size() const { return m_size; }
  // A name that reaches this very file while it is held, whatever its own
  // name reaches by then.
  const std::filesystem::path& path() const { return m_path; }

 private:
  void Remove();

  std::filesystem::path m_temporary;
  std::filesystem::path m_path;
  ExclusiveFile m_held;
  std::ofstream m_stream;
  std::uint64_t m_size = 0;
};

// The PE checksum, fed with a file's bytes in order: 16-bit little-endian
// words summed with carries folded back, the four bytes of the checksum
// field counted as zero, plus the file's length.
class PeChecksumAccumulator {
 public:
  explicit PeChecksumAccumulator(std::uint64_t checksumOffset) : m_checksumOffset(checksumOffset) {}
  void Add(const std::uint8_t* bytes, std::size_t size);
  std::uint32_t Finish() const;

 private:
  std::uint64_t m_checksumOffset;
  std::uint64_t m_offset = 0;
  std::uint64_t m_sum = 0;
};

// Writes to |out| and keeps the PE checksum of everything written.
class ChecksummedWriter final : public ByteSink {
 public:
  ChecksummedWriter(std::ostream& out, std::uint64_t checksumOffset) : m_out(out), m_checksum(checksumOffset) {}
  void Write(const void* bytes, std::size_t size) override;
  std::uint32_t Checksum() const { return m_checksum.Finish(); }

 private:
  std::ostream& m_out;
  PeChecksumAccumulator m_checksum;
};

// The PE checksum of the file |stream| holds, read back in chunks.
std::uint32_t PeChecksum(std::istream& stream, std::uint64_t checksumOffset);

}  // namespace varnox::pack
