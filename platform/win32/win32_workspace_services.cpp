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

struct FindCloser {
  void operator()(HANDLE handle) const { ::FindClose(handle); }
};
struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
struct SidFreer {
  void operator()(PSID sid) const { ::FreeSid(sid); }
};

}  // namespace

std::optional<Guid> Win32WorkspaceServices::NewGuid() {
  GUID guid;
  if (FAILED(::CoCreateGuid(&guid))) return std::nullopt;
  Guid bytes;
  std::memcpy(bytes.data(), &guid, sizeof guid);
  return bytes;
}

bool Win32WorkspaceServices::MakeFolder(const std::wstring& path) {
  return ::CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool Win32WorkspaceServices::MakeFolderTree(const std::wstring& path) {
  return ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr) == ERROR_SUCCESS;
}

bool Win32WorkspaceServices::ProbeFileCreation(const std::wstring& path) {
  const toolkit::UniqueFile probe(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return static_cast<bool>(probe);  // closing it deletes it
}

std::unique_ptr<IOutputFile> Win32WorkspaceServices::CreateOutputFile(const std::wstring& path) {
  toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  return std::make_unique<Win32OutputFile>(std::move(file));
}

std::optional<std::vector<DirectoryEntry>> Win32WorkspaceServices::ListFolder(const std::wstring& path) {
  std::wstring pattern = path;
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L"*.*";
  WIN32_FIND_DATAW data;
  const HANDLE first = ::FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  if (first == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::unique_ptr<void, FindCloser> listing(first);
  std::vector<DirectoryEntry> entries;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (::FindNextFileW(first, &data));
  return entries;
}

bool Win32WorkspaceServices::RemoveFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

bool Win32WorkspaceServices::RemoveFolder(const std::wstring& path) {
  return ::RemoveDirectoryW(path.c_str()) != FALSE;
}

bool Win32WorkspaceServices::RemoveLink(const std::wstring& path) {
  // Opened as the reparse point itself, so deleting it cannot reach the target.
  const toolkit::UniqueFile link(::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING,
                                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  return ::SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

bool Win32WorkspaceServices::ChangeCurrentDirectory(const std::wstring& path) {
  return ::SetCurrentDirectoryW(path.c_str()) != FALSE;
}

void Win32WorkspaceServices::GrantEveryoneReadAndExecute(const std::wstring& path) {
  PACL oldDacl = nullptr;
  PSECURITY_DESCRIPTOR rawDescriptor = nullptr;
  std::wstring name = path;
  if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldDacl,
                              nullptr, &rawDescriptor) != ERROR_SUCCESS) {
    return;
  }
  const std::unique_ptr<void, LocalFreer> descriptor(rawDescriptor);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID rawSid = nullptr;
  if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &rawSid)) return;
  const std::unique_ptr<void, SidFreer> everyone(rawSid);

  // Read and run only: full control for everyone on a folder an elevated
  // process starts programs from would let any user swap those programs.
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = GENERIC_READ | GENERIC_EXECUTE;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(everyone.get());
  PACL rawNewDacl = nullptr;
  if (::SetEntriesInAclW(1, &access, oldDacl, &rawNewDacl) != ERROR_SUCCESS) return;
  const std::unique_ptr<void, LocalFreer> newDacl(rawNewDacl);
  ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, rawNewDacl,
                          nullptr);
}

IWorkspaceServices::FileTail Win32WorkspaceServices::ReadFileTail(const std::wstring& path, std::size_t count,
                                                                  std::size_t skip) {
  FileTail tail;
  const toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    tail.openError = ::GetLastError();
    return tail;
  }
  tail.opened = true;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) return tail;
  tail.size = static_cast<std::uint64_t>(size.QuadPart);
  if (*tail.size < count + skip) return tail;
  LARGE_INTEGER distance;
  distance.QuadPart = -static_cast<LONGLONG>(count + skip);
  if (!::SetFilePointerEx(file.get(), distance, nullptr, FILE_END)) return tail;
  std::vector<std::uint8_t> bytes(count);
  DWORD read = 0;
  if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(count), &read, nullptr) || read != count) return tail;
  tail.bytes = std::move(bytes);
  return tail;
}

std::uint32_t Win32WorkspaceServices::LastError() const { return ::GetLastError(); }

}  // namespace varnox::platform
