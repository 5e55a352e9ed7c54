#include "platform/win32/win32_pinned_folder.h"

#include <optional>

#include "platform/result_codes.h"
#include "platform/win32/win32_folder_entries.h"
#include "platform/win32/win32_last_error.h"
#include "toolkit/path.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

namespace {

constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

bool IsRealFolder(std::uint32_t attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder an open handle refers to; nothing when it is a link or not a
// folder.
SystemResult<FileIdentity> FolderIdentityOf(HANDLE handle) {
  std::uint32_t attributes = 0;
  const SystemResult<FileIdentity> identity = IdentityOf(handle, &attributes);
  if (!identity) return identity;
  if (!IsRealFolder(attributes)) return SystemError{ERROR_DIRECTORY};
  return identity;
}

// Whether |path| itself is a link, as a listing would show it. Where the
// handle's own attributes do not show a link, the name's do.
bool NameIsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(toolkit::AnyLengthPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

toolkit::UniqueHandle OpenByPath(const std::wstring& path, DWORD access, DWORD sharing) {
  const HANDLE handle = ::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, kAsItself, nullptr);
  return toolkit::UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

class Win32PinnedFolder final : public IPinnedFolder {
 public:
  // |path|: the workspace itself, held by its path against renaming; empty
  // for a folder in it, reached through its parent's hold.
  Win32PinnedFolder(std::wstring path, toolkit::UniqueHandle handle, FileIdentity identity, bool mayListAndDelete)
      : m_path(std::move(path)), m_handle(std::move(handle)), m_identity(identity), m_mayListAndDelete(mayListAndDelete) {}

  // |path| at any length: a payload may leave folders deeper than MAX_PATH.
  bool IsAt(const std::wstring& path) override {
    if (NameIsLink(path)) return false;
    const toolkit::UniqueHandle probe = OpenByPath(toolkit::AnyLengthPath(path), FILE_READ_ATTRIBUTES,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!probe) return false;
    const SystemResult<FileIdentity> found = FolderIdentityOf(probe.get());
    return found && *found == m_identity;
  }

  SystemResult<std::vector<DirectoryEntry>> List() override {
    const bool fresh = !m_mayListAndDelete || m_listed;
    m_listed = true;
    return ListEntries(m_handle.get(), fresh);
  }

  SystemResult<std::unique_ptr<IPinnedFolder>> PinChild(const DirectoryEntry& entry) override {
    // The listing shows a link that the handle opened through it may not.
    ListedEntry listed{entry.isLink ? FILE_ATTRIBUTE_REPARSE_POINT : (entry.isDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0u),
                       entry.fileId};
    if (entry.fileId == 0) {
      const SystemResult<ListedEntry> found = ListedEntryOf(m_handle.get(), entry.name);
      if (!found) return SystemError{found.error()};
      listed = *found;
    }
    if (!IsRealFolder(listed.attributes)) return SystemError{ERROR_DIRECTORY};
    // Reached through this hold, so that a rename of it cannot redirect
    // anything: deletion is shared. Held to list and delete it, which then
    // take no handle of their own; one that another program holds without
    // sharing that is held to be read only.
    bool mayListAndDelete = true;
    auto child = OpenEntry(m_handle.get(), entry.name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, true, true);
    if (!child && child.error() == ERROR_SHARING_VIOLATION) {
      mayListAndDelete = false;
      child = OpenEntry(m_handle.get(), entry.name, FILE_READ_ATTRIBUTES, true, true);
    }
    if (!child) return SystemError{child.error()};
    const SystemResult<std::uint32_t> attributes = AttributesOf(child->get());
    if (!attributes) return SystemError{attributes.error()};
    if (!IsRealFolder(*attributes)) return SystemError{ERROR_DIRECTORY};
    const SystemResult<std::uint64_t> index = IndexOf(child->get());
    if (!index) return SystemError{index.error()};
    // Put in the place of the one listed (some file systems list no
    // numbers). Not a link, so on this folder's volume.
    if (listed.index != 0 && listed.index != *index) return SystemError{ERROR_DIRECTORY};
    return std::unique_ptr<IPinnedFolder>(std::make_unique<Win32PinnedFolder>(
        L"", std::move(*child), FileIdentity{m_identity.volume, *index}, mayListAndDelete));
  }

  SystemResult<PathKind> KindOfChild(const std::wstring& name) override {
    const SystemResult<ListedEntry> listed = ListedEntryOf(m_handle.get(), name);
    if (!listed) {
      if (listed.error() == ERROR_FILE_NOT_FOUND || listed.error() == ERROR_PATH_NOT_FOUND) return PathKind::kMissing;
      return SystemError{listed.error()};
    }
    if ((listed->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::kLink;
    if ((listed->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kFolder;
    const auto file = OpenEntry(m_handle.get(), name, FILE_READ_ATTRIBUTES, false, true);
    if (!file) return SystemError{file.error()};
    const SystemResult<bool> itself = IsEntryItself(file->get(), name);
    if (!itself) return SystemError{itself.error()};
    return *itself ? PathKind::kFile : PathKind::kLink;
  }

  SystemStatus RemoveChild(const std::wstring& name) override {
    const auto entry = OpenEntry(m_handle.get(), name, DELETE | FILE_READ_ATTRIBUTES, false, true);
    if (!entry) return SystemError{entry.error()};
    // Wine opens a link's target even when asked for the link, and a
    // deletion through that handle takes the target: nothing is deleted
    // through a handle that is not on the entry itself.
    const SystemResult<bool> itself = IsEntryItself(entry->get(), name);
    if (!itself) return SystemError{itself.error()};
    if (!*itself) return SystemError{kWin32ReparsePointEncountered};
    const SystemResult<std::uint32_t> attributes = AttributesOf(entry->get());
    if (!attributes) return SystemError{attributes.error()};
    // As DeleteFileW answers for a folder.
    if (IsRealFolder(*attributes)) return SystemError{ERROR_ACCESS_DENIED};
    return Dispose(entry->get());
  }

  SystemStatus Remove() override {
    if (m_path.empty()) {
      toolkit::UniqueHandle own;
      HANDLE deletable = m_handle.get();
      if (!m_mayListAndDelete) {
        auto opened = OpenEntry(m_handle.get(), L"", DELETE, true, true);
        if (!opened) return SystemError{opened.error()};
        own = std::move(*opened);
        deletable = own.get();
      }
      if (const SystemStatus disposed = Dispose(deletable); !disposed) return disposed;
      m_handle.reset();  // the folder goes once the last handle does
      return {};
    }
    // The workspace's hold shares no deletion, not even with this process:
    // let go of it, then delete through a handle that is checked to be this
    // folder.
    m_handle.reset();
    toolkit::UniqueHandle deletable =
        OpenByPath(m_path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!deletable) return Hold(LastError());
    const SystemResult<FileIdentity> found = FolderIdentityOf(deletable.get());
    if (!found || *found != m_identity || NameIsLink(m_path)) return Hold(SystemError{ERROR_ACCESS_DENIED});
    if (const SystemStatus disposed = Dispose(deletable.get()); !disposed) {
      deletable.reset();
      return Hold(SystemError{disposed.error()});
    }
    return {};
  }

 private:
  static SystemStatus Dispose(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return StatusOf(::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)));
  }

  // Whether |handle|, opened as |name| in this folder, is on that entry and
  // not on what a link there points to: its full name is this folder's and
  // the name.
  SystemResult<bool> IsEntryItself(HANDLE handle, const std::wstring& name) {
    if (!m_fullName) {
      SystemResult<std::wstring> own = FullNameOf(m_handle.get());
      if (!own) return SystemError{own.error()};
      m_fullName = std::move(*own);
    }
    const SystemResult<std::wstring> found = FullNameOf(handle);
    if (!found) return SystemError{found.error()};
    std::wstring expected = *m_fullName;
    if (expected.empty() || expected.back() != L'\\') expected += L'\\';
    return *found == expected + name;
  }

  // Holds the workspace again after a removal that did not happen.
  SystemError Hold(SystemError failure) {
    toolkit::UniqueHandle again = OpenByPath(m_path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (again) {
      const SystemResult<FileIdentity> found = FolderIdentityOf(again.get());
      if (found && *found == m_identity) m_handle = std::move(again);
    }
    return failure;
  }

  std::wstring m_path;
  toolkit::UniqueHandle m_handle;
  FileIdentity m_identity;
  // Open to list and delete it (a folder in the workspace, unless another
  // program prevented that), and whether it has been listed through it.
  bool m_mayListAndDelete;
  bool m_listed = false;
  // Asked for once, when a file in it is first checked: Wine works its
  // answer out from the path, at a cost that grows with the depth.
  std::optional<std::wstring> m_fullName;
};

}  // namespace

SystemResult<std::unique_ptr<IPinnedFolder>> PinWin32Folder(const std::wstring& path) {
  if (NameIsLink(path)) return SystemError{ERROR_DIRECTORY};
  toolkit::UniqueHandle handle = OpenByPath(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!handle) return LastError();
  const SystemResult<FileIdentity> identity = FolderIdentityOf(handle.get());
  if (!identity) return SystemError{identity.error()};
  return std::unique_ptr<IPinnedFolder>(std::make_unique<Win32PinnedFolder>(path, std::move(handle), *identity, false));
}

}  // namespace varnox::platform
