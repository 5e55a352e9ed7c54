// Files, folders, security and GUIDs for the workspace through Win32.
#pragma once

#include "platform/workspace_services.h"

namespace varnox::platform {

// Puts the workspace's file, folder, identity and security services on Win32 by overriding
// IWorkspaceServices. The class declares no data members, so calls share nothing through the
// object; what has to last, an open output file or a pinned folder, is handed out in a unique_ptr
// and lives as long as its holder keeps it. Failures come back as a SystemStatus or inside a
// SystemResult.
class Win32WorkspaceServices final : public IWorkspaceServices {
 public:
  SystemResult<Guid> NewGuid() override;
  SystemResult<ProcessIdentity> CurrentIdentity() override;
  SystemStatus MakeFolder(const std::wstring& path) override;
  SystemResult<bool> MakeSecureFolder(const std::wstring& path, const std::wstring& sddl) override;
  SystemStatus SecureExistingFolder(const std::wstring& path, const std::wstring& sddl) override;
  SystemResult<PathKind> KindOf(const std::wstring& path) override;
  SystemStatus ProbeFileCreation(const std::wstring& path) override;
  SystemResult<std::unique_ptr<IOutputFile>> CreateOutputFile(const std::wstring& path) override;
  SystemResult<std::vector<DirectoryEntry>> ListFolder(const std::wstring& path) override;
  SystemStatus RemoveFile(const std::wstring& path) override;
  SystemStatus RemoveLink(const std::wstring& path) override;
  SystemStatus RemoveAtRestart(const std::wstring& path) override;
  void Pause(std::uint32_t milliseconds) override;
  SystemStatus ChangeCurrentDirectory(const std::wstring& path) override;
  SystemResult<std::unique_ptr<IPinnedFolder>> PinFolder(const std::wstring& path) override;
  SystemResult<FolderAccess> ReadFolderAccess(const std::wstring& path) override;
  // For a file of 100 bytes, a count of 10 and a skip of 20 ask for offsets 70 to 79.
  SystemResult<FileTail> ReadFileTail(const std::wstring& path, std::size_t count, std::size_t skip) override;
};

}  // namespace varnox::platform
