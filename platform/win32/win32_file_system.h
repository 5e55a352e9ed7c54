// Files and folders through Win32.
#pragma once

#include "platform/file_system.h"

namespace varnox::platform {

// Has no data members of its own: the methods work from their arguments and the system's current
// state.
class Win32FileSystem final : public IFileSystem {
 public:
  SystemResult<std::wstring> TempPath() const override;
  SystemResult<std::wstring> FolderPath(KnownFolder folder) const override;
  std::wstring EnvironmentVariable(std::wstring_view name) const override;
  SystemResult<std::wstring> FullPath(std::wstring_view path) const override;
  bool IsDirectory(std::wstring_view path) const override;
  bool Exists(std::wstring_view path) const override;
  // The returned object owns the handle. An empty |path| fails with ERROR_PATH_NOT_FOUND.
  SystemResult<std::unique_ptr<IOutputFile>> OpenLogFile(const std::wstring& path, OpenMode mode) override;
};

}  // namespace varnox::platform
