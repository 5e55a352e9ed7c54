#include "platform/win32/win32_workspace_services.h"

#include <cstring>

#include "platform/win32/win32_output_file.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>

namespace varnox::platform {

namespace {

// The outcome of a call that reports failure as FALSE and the cause in
// GetLastError.
SystemStatus StatusOf(BOOL succeeded) {
  if (!succeeded) return SystemError{::GetLastError()};
  return {};
}

SystemError LastError() { return SystemError{::GetLastError()}; }

}  // namespace

SystemResult<Guid> Win32WorkspaceServices::NewGuid() {
  GUID guid;
  const HRESULT result = ::CoCreateGuid(&guid);
  if (FAILED(result)) return SystemError{static_cast<std::uint32_t>(result)};
  Guid bytes;
  std::memcpy(bytes.data(), &guid, sizeof guid);
  return bytes;
}

SystemStatus Win32WorkspaceServices::MakeFolder(const std::wstring& path) {
  return StatusOf(::CreateDirectoryW(path.c_str(), nullptr));
}

SystemStatus Win32WorkspaceServices::MakeFolderTree(const std::wstring& path) {
  const int result = ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  if (result != ERROR_SUCCESS) return SystemError{static_cast<std::uint32_t>(result)};
  return {};
}

SystemStatus Win32WorkspaceServices::ProbeFileCreation(const std::wstring& path) {
  const toolkit::UniqueFile probe(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!probe) return LastError();
  return {};  // closing it deletes it
}

SystemResult<std::unique_ptr<IOutputFile>> Win32WorkspaceServices::CreateOutputFile(const std::wstring& path) {
  toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return LastError();
  return std::unique_ptr<IOutputFile>(std::make_unique<Win32OutputFile>(std::move(file)));
}

SystemResult<std::vector<DirectoryEntry>> Win32WorkspaceServices::ListFolder(const std::wstring& path) {
  std::wstring pattern = path;
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L"*.*";
  WIN32_FIND_DATAW data;
  const toolkit::UniqueFindHandle listing(
      ::FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0));
  if (!listing) return LastError();
  std::vector<DirectoryEntry> entries;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (::FindNextFileW(listing.get(), &data));
  return entries;
}

SystemStatus Win32WorkspaceServices::RemoveFile(const std::wstring& path) {
  return StatusOf(::DeleteFileW(path.c_str()));
}

SystemStatus Win32WorkspaceServices::RemoveFolder(const std::wstring& path) {
  return StatusOf(::RemoveDirectoryW(path.c_str()));
}

SystemStatus Win32WorkspaceServices::RemoveLink(const std::wstring& path) {
  // Opened as the reparse point itself, so deleting it cannot reach the target.
  const toolkit::UniqueFile link(::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING,
                                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link) return LastError();
  FILE_DISPOSITION_INFO disposition{TRUE};
  return StatusOf(::SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof(disposition)));
}

SystemStatus Win32WorkspaceServices::ChangeCurrentDirectory(const std::wstring& path) {
  return StatusOf(::SetCurrentDirectoryW(path.c_str()));
}

SystemStatus Win32WorkspaceServices::GrantEveryoneReadAndExecute(const std::wstring& path) {
  PACL oldDacl = nullptr;  // points into |descriptor|
  toolkit::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  std::wstring name = path;
  DWORD error = ::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &oldDacl, nullptr, descriptor.put());
  if (error != ERROR_SUCCESS) return SystemError{error};
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  toolkit::UniqueSid everyone;
  if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, everyone.put())) {
    return LastError();
  }

  // Read and run only: full control for everyone on a folder an elevated
  // process starts programs from would let any user swap those programs.
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = GENERIC_READ | GENERIC_EXECUTE;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(everyone.get());
  toolkit::UniqueLocal<PACL> newDacl;
  error = ::SetEntriesInAclW(1, &access, oldDacl, newDacl.put());
  if (error != ERROR_SUCCESS) return SystemError{error};
  error = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  newDacl.get(), nullptr);
  if (error != ERROR_SUCCESS) return SystemError{error};
  return {};
}

SystemResult<FileTail> Win32WorkspaceServices::ReadFileTail(const std::wstring& path, std::size_t count,
                                                           std::size_t skip) {
  const toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return LastError();
  FileTail tail;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) return tail;
  tail.size = static_cast<std::uint64_t>(size.QuadPart);
  if (tail.size < count + skip) return tail;
  LARGE_INTEGER distance;
  distance.QuadPart = -static_cast<LONGLONG>(count + skip);
  if (!::SetFilePointerEx(file.get(), distance, nullptr, FILE_END)) return tail;
  std::vector<std::uint8_t> bytes(count);
  DWORD read = 0;
  if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(count), &read, nullptr) || read != count) return tail;
  tail.bytes = std::move(bytes);
  return tail;
}

}  // namespace varnox::platform
