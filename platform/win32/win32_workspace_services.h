// Files, folders, security and GUIDs for the workspace through Win32.
#pragma once

#include "platform/workspace_services.h"

namespace varnox::platform {

class Win32WorkspaceServices final : public IWorkspaceServices {
 public:
  std::optional<Guid> NewGuid() override;
  bool MakeFolder(const std::wstring& path) override;
  bool MakeFolderTree(const std::wstring& path) override;
  bool ProbeFileCreation(const std::wstring& path) override;
  std::unique_ptr<IOutputFile> CreateOutputFile(const std::wstring& path) override;
  std::optional<std::vector<DirectoryEntry>> ListFolder(const std::wstring& path) override;
  bool RemoveFile(const std::wstring& path) override;
  bool RemoveFolder(const std::wstring& path) override;
  bool RemoveLink(const std::wstring& path) override;
  bool ChangeCurrentDirectory(const std::wstring& path) override;
  void GrantEveryoneReadAndExecute(const std::wstring& path) override;
  FileTail ReadFileTail(const std::wstring& path, std::size_t count, std::size_t skip) override;
  std::uint32_t LastError() const override;
};

}  // namespace varnox::platform
