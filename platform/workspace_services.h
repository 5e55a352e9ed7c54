// The file, folder, security and GUID services the payload workspace needs,
// by concern.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/system_result.h"

namespace varnox::platform {

using Guid = std::array<std::uint8_t, 16>;

struct DirectoryEntry {
  std::wstring name;
  bool isDirectory = false;
  // A junction or symbolic link: removed itself, never followed.
  bool isLink = false;
  // Cannot be deleted until the attribute is taken off, which removal never
  // does: an access denied on it is not another program's hold.
  bool isReadOnly = false;
  // The system's number for it, to tell it from what may take its place;
  // 0 when the listing gives none.
  std::uint64_t fileId = 0;
};

// Who the process runs as.
struct ProcessIdentity {
  bool elevated = false;
  std::wstring userSid;  // the user's SID as text, "S-1-5-21-..."
};

// What a path names, without following a link.
enum class PathKind { kMissing, kFile, kFolder, kLink };

// The last bytes of a file and its size.
struct FileTail {
  std::uint64_t size = 0;
  // Nothing when the file is shorter than asked for or could not be read.
  std::optional<std::vector<std::uint8_t>> bytes;
  // The system's code when its size or bytes could not be read; 0 else.
  std::uint32_t readError = 0;
};

// A folder held open as itself, never through a link, for as long as the
// object lives. What is in it is reached through the hold, one name at a
// time, never again by a path from above: nothing is removed in a folder put
// in its place, and the work on a tree grows with its entries, not with
// their depth. The workspace held by its path cannot be renamed or deleted
// meanwhile where the system enforces sharing; a folder held through its
// parent may be renamed, which redirects nothing.
class IPinnedFolder {
 public:
  virtual ~IPinnedFolder() = default;
  // Whether |path| names this very folder, and is no link.
  virtual bool IsAt(const std::wstring& path) = 0;
  // This very folder's entries (without "." and ".."), wherever it is now.
  virtual SystemResult<std::vector<DirectoryEntry>> List() = 0;
  // Holds the sub-folder |entry| of this folder as itself: as List gave it,
  // or by its name alone (then looked up first). Fails when it is a link,
  // not a folder, or no longer the one listed.
  virtual SystemResult<std::unique_ptr<IPinnedFolder>> PinChild(const DirectoryEntry& entry) = 0;
  // What |name| in this folder is, without following a link. A file that
  // opens as another file (a link to a file, which Wine shows as a plain
  // file) is a link.
  virtual SystemResult<PathKind> KindOfChild(const std::wstring& name) = 0;
  // Deletes the file or link |name| in this folder through a handle on the
  // entry itself, never what a link points to: fails with
  // kWin32ReparsePointEncountered, touching nothing, when the system would
  // reach a link's target instead; access denied for a folder.
  virtual SystemStatus RemoveChild(const std::wstring& name) = 0;
  // Deletes this folder, which must be empty, through the hold: it cannot
  // reach another folder that took its name.
  virtual SystemStatus Remove() = 0;
};

// One access-list entry that allows something, as far as it concerns the
// object itself.
struct AccessGrant {
  std::wstring sid;  // "S-1-5-32-545"
  std::uint32_t mask = 0;
};

// Who owns a folder and who may do what to it.
struct FolderAccess {
  std::wstring ownerSid;
  // Grants that apply to the folder itself; a missing access list shows as
  // a grant of everything to everyone.
  std::vector<AccessGrant> grants;
};

// Fresh names: the workspace is named after a GUID no other run can have.
class IGuidSource {
 public:
  virtual ~IGuidSource() = default;
  virtual SystemResult<Guid> NewGuid() = 0;
};

// Who the run is, and who may change a folder.
class IFolderSecurity {
 public:
  virtual ~IFolderSecurity() = default;
  virtual SystemResult<ProcessIdentity> CurrentIdentity() = 0;
  // One folder level made with the security descriptor |sddl| in the same
  // call, so that it is never there without it. False when something is at
  // |path| already (nothing is changed then).
  virtual SystemResult<bool> MakeSecureFolder(const std::wstring& path, const std::wstring& sddl) = 0;
  // Replaces the access list of an existing folder with the protected one
  // of |sddl|.
  virtual SystemStatus SecureExistingFolder(const std::wstring& path, const std::wstring& sddl) = 0;
  // The owner and the allowing entries of the folder's access list.
  virtual SystemResult<FolderAccess> ReadFolderAccess(const std::wstring& path) = 0;
};

// Reading the tree and writing into it.
class IFolderTree {
 public:
  virtual ~IFolderTree() = default;
  // One folder level, with the security its parent passes on; fails when
  // it exists already.
  virtual SystemStatus MakeFolder(const std::wstring& path) = 0;
  virtual SystemResult<PathKind> KindOf(const std::wstring& path) = 0;
  // Creates and closes a file that is deleted when closed: can the folder
  // take files?
  virtual SystemStatus ProbeFileCreation(const std::wstring& path) = 0;
  // Creates (replacing) a file for writing, without sharing.
  virtual SystemResult<std::unique_ptr<IOutputFile>> CreateOutputFile(const std::wstring& path) = 0;
  // The folder's entries (without "." and "..").
  virtual SystemResult<std::vector<DirectoryEntry>> ListFolder(const std::wstring& path) = 0;
  // Holds the folder at |path| open as itself; fails when it is a link or
  // not a folder.
  virtual SystemResult<std::unique_ptr<IPinnedFolder>> PinFolder(const std::wstring& path) = 0;
  virtual SystemStatus ChangeCurrentDirectory(const std::wstring& path) = 0;
  // The |count| bytes of |path| that end |skip| bytes before its end, and
  // the file's size; fails only when the file cannot be opened.
  virtual SystemResult<FileTail> ReadFileTail(const std::wstring& path, std::size_t count, std::size_t skip) = 0;
};

// Taking files away again.
class IFileRemoval {
 public:
  virtual ~IFileRemoval() = default;
  // Deletes the file at |path|, in its folder held as itself: a link there
  // is removed itself or, where the system would reach its target, left
  // with kWin32ReparsePointEncountered (see IPinnedFolder::RemoveChild).
  virtual SystemStatus RemoveFile(const std::wstring& path) = 0;
  // Removes a junction or symbolic link itself, never what it points to, as
  // RemoveFile does.
  virtual SystemStatus RemoveLink(const std::wstring& path) = 0;
  // Has the system remove |path| (a file, or a folder once empty) when it
  // next starts; needs an elevated process.
  virtual SystemStatus RemoveAtRestart(const std::wstring& path) = 0;
  // Waits |milliseconds|: the pause before trying again at a file that
  // another program holds.
  virtual void Pause(std::uint32_t milliseconds) = 0;
};

// Everything the payload's workspace needs of the system, as one object
// for the wiring; each part of the work takes only the parts it uses.
class IWorkspaceServices : public IGuidSource, public IFolderSecurity, public IFolderTree, public IFileRemoval {};

}  // namespace varnox::platform
