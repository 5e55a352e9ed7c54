// Files and folders through Win32.
#pragma once

#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace varnox::platform {

class Win32FileSystem final : public IFileSystem {
 public:
  explicit Win32FileSystem(const ITextCodec& codec) : codec_(codec) {}

  std::wstring TempPath() const override;
  std::optional<std::wstring> FolderPath(KnownFolder folder) const override;
  std::wstring EnvironmentVariable(std::wstring_view name) const override;
  std::optional<std::wstring> FullPath(std::wstring_view path) const override;
  bool IsDirectory(std::wstring_view path) const override;
  std::unique_ptr<IOutputFile> OpenExclusive(const std::string& ansiPath, OpenMode mode) override;

 private:
  const ITextCodec& codec_;
};

}  // namespace varnox::platform
