// Fakes for the payload side: an in-memory disk with folders, links and
// read-only files, a module's resources, a scripted child process, WOW64.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/process_launcher.h"
#include "platform/resource_source.h"
#include "platform/workspace_services.h"

namespace varnox::testing {

// The GUID the fake disk hands out in the payload tests, and the workspace
// it names in C:\Temp.
inline constexpr platform::Guid kTestGuid = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56,
                                             0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78};
inline const std::wstring kTestWorkspace = L"C:\\Temp\\{12345678-1234-5678-9ABC-DEF012345678}";
// The workspace of a run with a zero GUID: a name known in advance, which
// another program may have taken first.
inline const std::wstring kZeroGuidWorkspace = L"C:\\Temp\\{00000000-0000-0000-0000-000000000000}";

class FakeDisk final : public platform::IWorkspaceServices {
 public:
  FakeDisk();
  platform::SystemResult<platform::Guid> NewGuid() override;
  platform::SystemResult<platform::ProcessIdentity> CurrentIdentity() override {
    if (identityFails) return platform::SystemError{1312};  // no logon session
    return identity;
  }
  platform::SystemStatus MakeFolder(const std::wstring& path) override;
  platform::SystemResult<bool> MakeSecureFolder(const std::wstring& path, const std::wstring& sddl) override;
  platform::SystemStatus SecureExistingFolder(const std::wstring& path, const std::wstring& sddl) override;
  platform::SystemResult<platform::PathKind> KindOf(const std::wstring& path) override;
  platform::SystemStatus ProbeFileCreation(const std::wstring& path) override;
  platform::SystemResult<std::unique_ptr<platform::IOutputFile>> CreateOutputFile(const std::wstring& path) override;
  platform::SystemResult<std::vector<platform::DirectoryEntry>> ListFolder(const std::wstring& path) override;
  platform::SystemStatus RemoveFile(const std::wstring& path) override;
  platform::SystemStatus RemoveLink(const std::wstring& path) override;
  platform::SystemStatus RemoveAtRestart(const std::wstring& path) override;
  // Time passes only here: what is held is let go as it passes.
  void Pause(std::uint32_t milliseconds) override {
    pauses.push_back(milliseconds);
    now += milliseconds;
    if (duringPause) duringPause();
  }
  platform::SystemStatus ChangeCurrentDirectory(const std::wstring& path) override;
  platform::SystemResult<platform::FileTail> ReadFileTail(const std::wstring& path, std::size_t count,
                                                          std::size_t skip) override;
  platform::SystemResult<std::unique_ptr<platform::IPinnedFolder>> PinFolder(const std::wstring& path) override;
  platform::SystemResult<platform::FolderAccess> ReadFolderAccess(const std::wstring& path) override;

  bool IsFolder(const std::wstring& path) const { return folders.count(path) != 0; }
  // Removes an empty folder, as a held folder's removal does.
  platform::SystemStatus RemoveFolder(const std::wstring& path);
  platform::SystemStatus RemoveResolvedFolder(const std::wstring& path);
  // |path| with every link on the way replaced by its target, the last
  // element too when |followLast|: what the system would act on.
  std::wstring Resolve(const std::wstring& path, bool followLast = true) const;
  // Renames the folder |from| and everything in it to |to|, as another
  // program may while the installer runs; the folder stays the same one.
  void MoveFolder(const std::wstring& from, const std::wstring& to);
  // The same folder keeps its number through a rename.
  std::uint64_t FolderNumber(const std::wstring& path);
  // Where the folder numbered |number| is now; empty when it is gone.
  std::wstring PathOfFolder(std::uint64_t number) const;
  // The entries of the folder at the resolved |path|.
  std::vector<platform::DirectoryEntry> EntriesOf(const std::wstring& path) const;
  // Deletes the file or link at the resolved |path|, as the system does
  // through a handle on it.
  platform::SystemStatus RemoveEntry(const std::wstring& path);

  std::map<std::wstring, std::string> files;
  std::set<std::wstring> folders;
  std::set<std::wstring> readOnly;
  std::set<std::wstring> unwritableFolders;
  std::map<std::wstring, std::wstring> folderLinks;  // link -> target
  // Links to files, listed as plain files and never removable, as under
  // Wine, where a deletion through one takes its target: link -> target.
  std::map<std::wstring, std::wstring> fileLinks;
  std::wstring currentDirectory = L"C:\\";
  // The security descriptor each secured folder was given, by path.
  std::map<std::wstring, std::wstring> secured;
  platform::ProcessIdentity identity{true, L"S-1-5-21-1-2-3-1001"};
  bool identityFails = false;
  bool securityFails = false;  // an existing folder's access list cannot be set
  std::set<std::wstring> linksThatStay;  // as under Wine: cannot be removed
  // Files and folders another program holds, until the time given (ms of
  // pauses): their removal is a sharing violation meanwhile.
  std::map<std::wstring, std::uint64_t> heldUntil;
  std::uint64_t now = 0;
  std::vector<std::uint32_t> pauses;
  // What another program does while the installer waits.
  std::function<void()> duringPause;
  // Runs before each deletion of a file, link or folder, with its path.
  std::function<void(const std::wstring&)> beforeRemoval;
  // What the system was asked to remove at restart, in order.
  std::vector<std::wstring> removedAtRestart;
  std::vector<platform::Guid> guids;  // handed out in order, then none
  std::size_t guidsUsed = 0;
  std::size_t bytesFree = SIZE_MAX;  // across every file written
  std::function<void()> beforeWrite;  // runs before each write to any file
  std::set<std::wstring> unreadableTails;  // opened, but its bytes cannot be read
  // Owners and access lists by folder; a folder not listed here is owned
  // by Administrators, who alone may change it.
  std::map<std::wstring, platform::FolderAccess> folderAccess;
  std::map<std::wstring, std::uint64_t> folderNumbers;
  std::uint64_t nextFolderNumber = 1;
  // The names the system looks up: one for each element of a path it is
  // given, one for an entry of a folder already held.
  mutable std::size_t namesLookedUp = 0;
};

class FakeResources final : public platform::IResourceSource {
 public:
  platform::ModuleHandle Module() const override { return this; }
  platform::SystemResult<std::vector<std::uint32_t>> EnumerateNames(platform::ModuleHandle module,
                                                                     const std::wstring& type) const override;
  platform::ResourceBytes Load(platform::ModuleHandle module, std::uint32_t id, const std::wstring& type) const override;
  platform::SystemResult<std::size_t> ReadModuleFile(std::uint64_t offset, std::span<std::uint8_t> into) const override;

  std::map<std::uint32_t, std::string> toolkit;
  std::map<std::uint32_t, std::string> compressed;  // TOOLKITZ: the block index and the blocks
  std::map<std::uint32_t, std::string> redistributable;  // DOTNETREDIST: the .NET Framework setup and its release
  // The module's file, and where resources lie in it: those not listed are
  // read from memory only.
  std::string moduleFile;
  std::map<std::uint32_t, std::uint64_t> fileOffsets;
  std::size_t mostBytesPerRead = SIZE_MAX;
  std::uint64_t readsFailFrom = UINT64_MAX;
  mutable std::size_t reads = 0;
  std::size_t namedToolkit = 0;
  std::map<std::uint32_t, platform::ResourceStep> failing;
  // The order in which the module lists its TOOLKIT ids, when not
  // ascending.
  std::vector<std::uint32_t> listingOrder;
};

struct ScriptedChild {
  bool startFails = false;
  int startsRefusedAsInUse = 0;  // sharing violations before a start works
  int pollsBeforeWindow = -1;  // -1: never shows one
  int pollsBeforeExit = 3;
  bool windowVisible = true;
  std::uint32_t exitCode = 0;
  bool exitCodeFails = false;
  bool waitFails = false;  // the process cannot be waited for
};

class FakeLauncher final : public platform::IProcessLauncher {
 public:
  explicit FakeLauncher(FakeDisk& disk) : m_disk(disk) {}
  platform::SystemResult<std::unique_ptr<platform::IChildProcess>> Start(const std::wstring& commandLine) override;
  void EnumerateTopLevelWindows(const std::function<bool(const platform::TopLevelWindow&)>& visit) override;

  ScriptedChild script;
  std::vector<std::wstring> started;
  std::vector<std::wstring> startDirectories;
  int polls = 0;
  bool waitedWithoutLimit = false;
  std::vector<platform::TopLevelWindow> otherWindows{{999, true}};

 private:
  FakeDisk& m_disk;
};

class FakeWow64 final : public platform::IWow64 {
 public:
  bool IsNative64BitProcess() const override { return native64; }
  std::optional<bool> IsWow64() override { return wow64; }
  void DisableRedirection() override { calls.push_back("disable"); }
  void RevertRedirection() override { calls.push_back("revert"); }
  bool native64 = false;
  std::optional<bool> wow64 = false;
  std::vector<std::string> calls;
};

}  // namespace varnox::testing
