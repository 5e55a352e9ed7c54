#include "tools/pack/base/small_file.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  // A FIFO waits for a writer when opened and a device may never end: only
  // regular files are read (a link to one is one).
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw PackError(path.string() + ": not a regular file", ExitStatus::kCannotRead);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw PackError(path.string() + ": cannot be read" + WhyNotRead(std::error_code(errno, std::generic_category())),
                    ExitStatus::kCannotRead);
  }
  // Read as it comes, never past the limit: the file may grow while it is
  // read.
  std::vector<std::uint8_t> bytes;
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto read = static_cast<std::size_t>(in.gcount());
    if (bytes.size() + read > limit) throw PackError(path.string() + ": larger than " + std::to_string(limit) + " bytes");
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
  }
  if (in.bad()) throw PackError(path.string() + ": cannot be read", ExitStatus::kCannotRead);
  return bytes;
}

std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& path, std::size_t limit,
                                        const std::string& givenAs) {
  try {
    return ReadSmallFile(path, limit);
  } catch (const PackError& error) {
    throw PackError(givenAs + ": " + error.what(), error.status());
  }
}

}  // namespace varnox::pack
