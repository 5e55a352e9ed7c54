// What the host checks ask of the machine: the caller's group membership,
// file versions in the system folder, free disk space.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_result.h"

namespace varnox::platform {

// The high word of a file's version (the fixed file information's most
// significant version word).
struct FileVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
};

class IMachineFacts {
 public:
  virtual ~IMachineFacts() = default;
  // Whether the caller's own token holds the local Administrators group
  // (S-1-5-32-544) enabled; a group kept only for deny checks does not count.
  virtual SystemResult<bool> IsAdministratorsMember() const = 0;
  // The system folder, with a trailing backslash.
  virtual SystemResult<std::wstring> SystemFolder() const = 0;
  // The version of the file at |path|; fails when it has no valid version
  // information.
  virtual SystemResult<FileVersion> GetFileVersion(const std::wstring& path) const = 0;
  // Bytes free to the caller on the volume of |root| (a drive such as "C:",
  // or a share's root such as "\\server\share\").
  virtual SystemResult<std::uint64_t> FreeBytesForCaller(const std::wstring& root) const = 0;
};

}  // namespace varnox::platform
