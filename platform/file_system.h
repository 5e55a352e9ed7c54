// The file-system and folder services that the run settings and the log
// need.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system_result.h"

namespace varnox::platform {

// A file opened for writing; closed when the object goes.
class IOutputFile {
 public:
  virtual ~IOutputFile() = default;
  // Writes all of |bytes|, or fails with the system's code; what was
  // written before a failure stays in the file.
  virtual SystemStatus Write(std::string_view bytes) = 0;
};

enum class KnownFolder { kRoamingAppData, kCommonAppData };

enum class OpenMode { kTruncate, kAppend };

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // The user's temporary folder as the system reports it (normally with a
  // trailing backslash), whatever its length: callers decide what length
  // they accept.
  virtual SystemResult<std::wstring> TempPath() const = 0;
  // A shell folder.
  virtual SystemResult<std::wstring> FolderPath(KnownFolder folder) const = 0;
  // An environment variable; empty when it is not set.
  virtual std::wstring EnvironmentVariable(std::wstring_view name) const = 0;
  // The absolute form of |path| against the current directory (an empty path
  // gives the current directory); fails when it does not fit MAX_PATH.
  virtual SystemResult<std::wstring> FullPath(std::wstring_view path) const = 0;
  // Whether |path| names an existing folder.
  virtual bool IsDirectory(std::wstring_view path) const = 0;
  // Whether anything (file, folder or link) is at |path|.
  virtual bool Exists(std::wstring_view path) const = 0;
  // Opens the log file at |path|, admitting no sharing while it is open.
  virtual SystemResult<std::unique_ptr<IOutputFile>> OpenLogFile(const std::wstring& path, OpenMode mode) = 0;
};

}  // namespace varnox::platform
