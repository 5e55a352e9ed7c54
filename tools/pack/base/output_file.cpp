#include "tools/pack/base/output_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

void CheckOutputPath(const std::filesystem::path& output, const std::vector<std::filesystem::path>& inputs) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(output, error);
  if (!std::filesystem::exists(status)) return;
  if (!std::filesystem::is_regular_file(status)) {
    throw PackError(output.string() + ": is not a regular file; choose another output");
  }
  for (const std::filesystem::path& input : inputs) {
    if (std::filesystem::equivalent(output, input, error) && !error) {
      throw PackError(output.string() + ": is also an input (" + input.string() + "); choose another output");
    }
  }
}

std::filesystem::path CreateTemporaryBeside(const std::filesystem::path& destination,
                                            const std::function<std::string()>& nextSuffix,
                                            const std::function<bool(const std::filesystem::path&)>& reserved,
                                            ExclusiveFile& held, std::filesystem::path& openAs) {
  // Another name when one is taken: by a planted link, another build, or a
  // name the caller keeps for something else.
  for (int attempt = 0;;) {
    std::filesystem::path temporary = destination;
    temporary += nextSuffix();
    if (reserved && reserved(temporary)) continue;
    using Creation = ExclusiveFile::Creation;
    const Creation made = held.Create(temporary, openAs);
    if (made == Creation::kMade) return temporary;
    if (made == Creation::kFailed) {
      throw PackError(destination.string() + ": cannot be written" + WhyNotWritten(destination, held.failure()),
                      ExitStatus::kCannotWrite);
    }
    if (++attempt > 100) {
      throw PackError(destination.string() + ": cannot be written (no free name for a temporary file beside it)",
                      ExitStatus::kCannotWrite);
    }
  }
}

OutputFile::OutputFile(const std::filesystem::path& destination, std::function<std::string()> nextSuffix)
    : m_destination(destination) {
  std::random_device random;
  if (!nextSuffix) nextSuffix = [&random] { return ".tmp" + std::to_string(random() % 1000000); };
  std::filesystem::path openAs;
  m_temporary = CreateTemporaryBeside(destination, nextSuffix, {}, m_held, openAs);
  m_stream.open(openAs, std::ios::binary | std::ios::in | std::ios::out);
  if (!m_stream) {
    throw PackError(destination.string() + ": cannot be written" +
                        WhyNotWritten(destination, std::error_code(errno, std::generic_category())),
                    ExitStatus::kCannotWrite);
  }
}

OutputFile::~OutputFile() {
  if (m_committed) return;
  m_stream.close();
  m_held.Release();
  std::error_code ignored;
  std::filesystem::remove(m_temporary, ignored);
}

void OutputFile::Commit() {
  m_stream.flush();
  const bool good = static_cast<bool>(m_stream);
  m_stream.close();
  m_held.Release();
  if (!good) throw PackError(m_destination.string() + ": write error (disk full?)", ExitStatus::kCannotWrite);
  std::error_code error;
  std::filesystem::rename(m_temporary, m_destination, error);
  if (error) {
    throw PackError(m_destination.string() + ": cannot be replaced (" + error.message() + ")", ExitStatus::kCannotWrite);
  }
  m_committed = true;
}

void WriteWholeFile(const std::filesystem::path& output, std::string_view bytes,
                    const std::vector<std::filesystem::path>& inputs) {
  CheckOutputPath(output, inputs);
  OutputFile file(output);
  file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.Commit();
}

ScratchFile::ScratchFile(const std::filesystem::path& beside, const std::string& purpose) {
  const auto refused = [&](const std::error_code& why) {
    return PackError(beside.string() + ": cannot be written (no temporary file for " + purpose +
                         " could be made beside it)" + WhyNotWritten(beside, why),
                     ExitStatus::kCannotWrite);
  };
  std::random_device random;
  try {
    m_temporary = CreateTemporaryBeside(
        beside, [&random] { return ".scratch" + std::to_string(random() % 1000000); }, {}, m_held, m_path);
  } catch (const PackError&) {
    throw refused(m_held.failure());
  }
  m_stream.open(m_path, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!m_stream) {
    const std::error_code why(errno, std::generic_category());
    Remove();
    throw refused(why);
  }
}

ScratchFile::~ScratchFile() { Remove(); }

void ScratchFile::Remove() {
  m_stream.close();
  m_held.Release();
  std::error_code ignored;
  std::filesystem::remove(m_temporary, ignored);
}

void ScratchFile::Write(const void* bytes, std::size_t size) {
  if (!m_stream.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size))) {
    throw PackError(m_temporary.string() + ": write error (disk full?)", ExitStatus::kCannotWrite);
  }
  m_size += size;
}

void ScratchFile::Flush() {
  if (!m_stream.flush()) throw PackError(m_temporary.string() + ": write error (disk full?)", ExitStatus::kCannotWrite);
}

namespace {

// The sum of |words| little-endian 16-bit words. Summed in blocks that a
// 32-bit total cannot overflow, a loop the compiler turns into vector adds:
// the checksum was the packer's largest cost after copying itself.
std::uint64_t SumWords(const std::uint8_t* bytes, std::size_t words) {
  constexpr std::size_t kBlockWords = 65536;  // 65536 * 0xFFFF < 2^32
  std::uint64_t sum = 0;
  for (std::size_t start = 0; start < words; start += kBlockWords) {
    const std::size_t end = std::min(words, start + kBlockWords);
    std::uint32_t block = 0;
    for (std::size_t w = start; w < end; ++w) {
      std::uint16_t word;
      std::memcpy(&word, bytes + 2 * w, 2);
      if constexpr (std::endian::native == std::endian::big) word = static_cast<std::uint16_t>((word >> 8) | (word << 8));
      block += word;
    }
    sum += block;
  }
  return sum;
}

}  // namespace

void PeChecksumAccumulator::Add(const std::uint8_t* bytes, std::size_t size) {
  // Byte by byte where it matters (an odd start, the checksum field), then
  // whole words; a 64-bit sum of 16-bit words cannot overflow here.
  auto addByte = [this](std::uint8_t byte) {
    if (m_offset < m_checksumOffset || m_offset >= m_checksumOffset + 4) {
      m_sum += (m_offset & 1) ? std::uint64_t{byte} << 8 : byte;
    }
    ++m_offset;
  };
  std::size_t i = 0;
  while (i < size) {
    const bool nearField = m_offset + 2 > m_checksumOffset && m_offset < m_checksumOffset + 4;
    if ((m_offset & 1) || nearField || size - i < 2) {
      addByte(bytes[i++]);
      continue;
    }
    // Words up to the field or the end of the buffer.
    std::size_t words = (size - i) / 2;
    if (m_offset < m_checksumOffset && (m_checksumOffset - m_offset) / 2 < words) {
      words = static_cast<std::size_t>((m_checksumOffset - m_offset) / 2);
    }
    m_sum += SumWords(bytes + i, words);
    i += 2 * words;
    m_offset += 2 * words;
    if (words == 0) addByte(bytes[i++]);
  }
}

std::uint32_t PeChecksumAccumulator::Finish() const {
  std::uint64_t sum = m_sum;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + m_offset);
}

void ChecksummedWriter::Write(const void* bytes, std::size_t size) {
  m_out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  m_checksum.Add(static_cast<const std::uint8_t*>(bytes), size);
}

std::uint32_t PeChecksum(std::istream& stream, std::uint64_t checksumOffset) {
  stream.clear();
  stream.seekg(0);
  PeChecksumAccumulator checksum(checksumOffset);
  std::vector<char> buffer(1 << 20);
  while (stream) {
    stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    checksum.Add(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(stream.gcount()));
  }
  stream.clear();
  return checksum.Finish();
}

}  // namespace varnox::pack
