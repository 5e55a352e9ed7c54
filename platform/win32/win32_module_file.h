// The running executable's own file, opened before anything is checked and
// held until the process ends. It shares only reading, so nobody can change,
// rename or delete the file while it is open: the signature is verified
// through this handle, and the payload is read through it, so what is
// extracted is what was verified.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/system_result.h"
#include "toolkit/win32/unique_handle.h"

namespace varnox::platform {

class Win32ModuleFile {
 public:
  // Opens the executable; stays closed when it cannot be opened or its
  // section table is not the running image's.
  Win32ModuleFile();

  bool IsOpen() const { return static_cast<bool>(m_file); }
  HANDLE Handle() const { return m_file.get(); }
  const std::wstring& Path() const { return m_path; }

  // Where the image's bytes at |rva| lie in the file, when all |size| of
  // them are stored there (not zero-filled by the loader).
  std::optional<std::uint64_t> FileOffsetOf(std::uint32_t rva, std::uint32_t size) const;
  // Reads up to |into|'s size from |offset| on; 0 bytes at the end. Safe
  // from several threads at once: the file position is set and read under
  // one lock.
  SystemResult<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;

 private:
  bool MatchesRunningImage() const;

  std::wstring m_path;
  toolkit::UniqueFile m_file;
  // Needs no clean-up: a slim lock holds no system object.
  mutable SRWLOCK m_readLock = SRWLOCK_INIT;
};

}  // namespace varnox::platform
