// ExclusiveFile on Linux and other POSIX systems: an O_EXCL descriptor.
#include "tools/pack/platform/exclusive_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace varnox::pack {

ExclusiveFile::Creation ExclusiveFile::Create(const std::filesystem::path& path, std::filesystem::path& openAs) {
  const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file < 0) {
    m_failure = std::error_code(errno, std::generic_category());
    return errno == EEXIST ? Creation::kTaken : Creation::kFailed;
  }
  m_held = file;
  // The descriptor's own name reopens this very file whatever the path
  // names by then; elsewhere than Linux, the path.
  const std::filesystem::path own = "/proc/self/fd/" + std::to_string(file);
  std::error_code error;
  openAs = std::filesystem::exists(own, error) ? own : path;
  return Creation::kMade;
}

void ExclusiveFile::Release() {
  if (m_held >= 0) ::close(static_cast<int>(m_held));
  m_held = -1;
}

}  // namespace varnox::pack
