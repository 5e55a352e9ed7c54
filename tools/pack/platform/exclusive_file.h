// A file made new and held open from its making until it is released, so
// that nothing can be swapped in under its name meanwhile. Only operating-
// system-independent declarations here; each system's calls live in
// posix/posix_exclusive_file.cpp and win32/win32_exclusive_file.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace varnox::pack {

class ExclusiveFile {
 public:
  enum class Creation { kMade, kTaken, kFailed };

  ExclusiveFile() = default;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;
  ~ExclusiveFile() { Release(); }

  // Makes |path| as a new, empty file, never through whatever is at the
  // name already (a link planted in a shared folder would make a build
  // overwrite its target), and holds it until Release. |openAs| names it
  // for opening: the name a stream then opens reaches the file made here.
  // kTaken when something is at the name; kFailed when it cannot be made,
  // and failure() then says why.
  Creation Create(const std::filesystem::path& path, std::filesystem::path& openAs);
  void Release();
  // The system's error of the last Create that failed.
  const std::error_code& failure() const { return m_failure; }

 private:
  // The file's handle (Windows) or descriptor (elsewhere); -1, which
  // means none to both, while nothing is held.
  std::intptr_t m_held = -1;
  std::error_code m_failure;
};

}  // namespace varnox::pack
