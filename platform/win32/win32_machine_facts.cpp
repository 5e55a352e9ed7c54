/*
 * Asks Windows about group membership, the system folder, a file's version and free disk space.
 * The methods return the value or a SystemError, and none depends on another having run first. The
 * version query alone keeps something between calls: version.dll and three of its functions, found
 * on first use.
 */
#include "platform/win32/win32_machine_facts.h"


#include "platform/win32/system_library.h"
#include "platform/win32/win32_last_error.h"
#include "platform/win32/win32_sized_buffer.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <shlobj.h>

namespace varnox::platform {

namespace {

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;

}  // namespace

SystemResult<bool> Win32MachineFacts::IsAdministratorsMember() const {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  toolkit::UniqueSid administrators;
  if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, administrators.put())) {
    return LastError();
  }
  BOOL member = FALSE;
  // A null token stands for the calling thread's own identity. The group counts only when enabled,
  // so an administrator running unelevated under UAC gets false.
  if (!::CheckTokenMembership(nullptr, administrators.get(), &member)) return LastError();
  return member == TRUE;
}

SystemResult<std::wstring> Win32MachineFacts::SystemFolder() const {
  toolkit::UniqueCoTaskMemory<PIDLIST_ABSOLUTE> items;
  const HRESULT located = ::SHGetSpecialFolderLocation(nullptr, CSIDL_SYSTEM, items.put());
  if (FAILED(located)) return SystemError{static_cast<std::uint32_t>(located)};
  wchar_t path[MAX_PATH] = {};
  if (!::SHGetPathFromIDListW(items.get(), path)) return SystemError{ERROR_PATH_NOT_FOUND};
  // The separator lets callers append a file name directly.
  return std::wstring(path) + L"\\";
}

SystemResult<FileVersion> Win32MachineFacts::GetFileVersion(const std::wstring& path) const {
  // Static, because the pointers below are valid only while the DLL stays loaded.
  static const SystemLibrary version(L"version.dll");
  static auto* const getSize = version.Find<decltype(::GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
  static auto* const getInfo = version.Find<decltype(::GetFileVersionInfoW)>("GetFileVersionInfoW");
  static auto* const query = version.Find<decltype(::VerQueryValueW)>("VerQueryValueW");
  if (!getSize || !getInfo || !query) return SystemError{ERROR_MOD_NOT_FOUND};
  const FilledBuffer block = AskSizeThenFill([&path](void* buffer, DWORD& size) {
    // A null buffer asks for the size; otherwise the block is filled.
    if (!buffer) {
      DWORD ignored = 0;
      size = getSize(path.c_str(), &ignored);
      return size != 0;
    }
    return getInfo(path.c_str(), 0, size, buffer) != FALSE;
  });
  if (!block || block.size == 0) return SystemError{block.error};
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // |fixed| points into |block| and must not outlive it.
  if (!query(block.bytes.get(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      fixed->dwSignature != kFixedFileInfoSignature) {
    return SystemError{ERROR_RESOURCE_TYPE_NOT_FOUND};
  }
  return FileVersion{static_cast<std::int32_t>(HIWORD(fixed->dwFileVersionMS)),
                     static_cast<std::int32_t>(LOWORD(fixed->dwFileVersionMS))};
}

SystemResult<std::uint64_t> Win32MachineFacts::FreeBytesForCaller(const std::wstring& root) const {
  ULARGE_INTEGER freeToCaller{};
  // This figure honours the caller's disk quota, so it may be below the volume's free space.
  if (!::GetDiskFreeSpaceExW(root.c_str(), &freeToCaller, nullptr, nullptr)) return LastError();
  return std::uint64_t{freeToCaller.QuadPart};
}

}  // namespace varnox::platform
