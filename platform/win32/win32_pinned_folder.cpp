#include "platform/win32/win32_pinned_folder.h"

#include "platform/win32/win32_last_error.h"
#include "toolkit/path.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

namespace {

// What tells one folder from any other on the machine.
struct FolderIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FolderIdentity&) const = default;
};

constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The folder an open handle refers to; nothing when it is a link or not a
// folder.
SystemResult<FolderIdentity> IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return LastError();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return SystemError{ERROR_DIRECTORY};
  }
  return FolderIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

// Whether |path| itself is a link, as a listing would show it. Where the
// handle's own attributes do not show a link, the name's do.
bool NameIsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(toolkit::AnyLengthPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class Win32PinnedFolder final : public IPinnedFolder {
 public:
  Win32PinnedFolder(std::wstring path, toolkit::UniqueFile handle, FolderIdentity identity)
      : m_path(std::move(path)), m_handle(std::move(handle)), m_identity(identity) {}

  // |path| at any length: a payload may leave folders deeper than MAX_PATH.
  bool IsAt(const std::wstring& path) override {
    if (NameIsLink(path)) return false;
    const toolkit::UniqueFile probe(::CreateFileW(toolkit::AnyLengthPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, kAsItself, nullptr));
    if (!probe) return false;
    const SystemResult<FolderIdentity> found = IdentityOf(probe.get());
    return found && *found == m_identity;
  }

  SystemStatus Remove() override {
    // The hold shares no deletion, not even with this process: let go of
    // it, then delete through a handle that is checked to be this folder.
    m_handle.reset();
    toolkit::UniqueFile deletable(::CreateFileW(m_path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, kAsItself, nullptr));
    if (!deletable) return Hold(LastError());
    const SystemResult<FolderIdentity> found = IdentityOf(deletable.get());
    if (!found || *found != m_identity || NameIsLink(m_path)) return SystemError{ERROR_ACCESS_DENIED};
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(deletable.get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
      const SystemError failed = LastError();
      deletable.reset();
      return Hold(failed);
    }
    return {};
  }

 private:
  // Holds the folder again after a removal that did not happen.
  SystemError Hold(SystemError failure) {
    toolkit::UniqueFile again(::CreateFileW(m_path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, kAsItself, nullptr));
    if (again) {
      const SystemResult<FolderIdentity> found = IdentityOf(again.get());
      if (found && *found == m_identity) m_handle = std::move(again);
    }
    return failure;
  }

  std::wstring m_path;
  toolkit::UniqueFile m_handle;
  FolderIdentity m_identity;
};

}  // namespace

SystemResult<std::unique_ptr<IPinnedFolder>> PinWin32Folder(const std::wstring& path) {
  if (NameIsLink(path)) return SystemError{ERROR_DIRECTORY};
  toolkit::UniqueFile handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, kAsItself, nullptr));
  if (!handle) return LastError();
  const SystemResult<FolderIdentity> identity = IdentityOf(handle.get());
  if (!identity) return SystemError{identity.error()};
  return std::unique_ptr<IPinnedFolder>(std::make_unique<Win32PinnedFolder>(path, std::move(handle), *identity));
}

}  // namespace varnox::platform
