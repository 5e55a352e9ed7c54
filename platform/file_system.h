// The file-system and folder services the installer logic needs.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnox::platform {

// A file opened for writing; closed when the object goes.
class IOutputFile {
 public:
  virtual ~IOutputFile() = default;
  // Returns the number of bytes written.
  virtual std::size_t Write(std::string_view bytes) = 0;
};

enum class KnownFolder { kRoamingAppData, kCommonAppData };

enum class OpenMode { kTruncate, kAppend };

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // The user's temporary folder as the system reports it (normally with a
  // trailing backslash); empty when the query fails. May be longer than
  // MAX_PATH: callers decide what length they accept.
  virtual std::wstring TempPath() const = 0;
  // A shell folder; nothing when the lookup fails.
  virtual std::optional<std::wstring> FolderPath(KnownFolder folder) const = 0;
  // An environment variable; empty when it is not set.
  virtual std::wstring EnvironmentVariable(std::wstring_view name) const = 0;
  // The absolute form of |path| against the current directory (an empty path
  // gives the current directory); nothing when it does not fit MAX_PATH.
  virtual std::optional<std::wstring> FullPath(std::wstring_view path) const = 0;
  // Whether |path| names an existing folder. The path is looked up through
  // the ANSI code page, like the log file that may be opened there.
  virtual bool IsDirectory(std::wstring_view path) const = 0;
  // Opens |ansiPath| through the narrow file interface, admitting no sharing
  // while the file is open; null on failure.
  virtual std::unique_ptr<IOutputFile> OpenExclusive(const std::string& ansiPath, OpenMode mode) = 0;
};

}  // namespace varnox::platform
