#include "platform/win32/win32_workspace_services.h"

#include <cstring>
#include <vector>

#include "platform/win32/win32_last_error.h"
#include "platform/win32/win32_output_file.h"
#include "platform/win32/win32_sized_buffer.h"
#include "platform/win32/win32_pinned_folder.h"
#include "toolkit/path.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <aclapi.h>
#include <sddl.h>
#include <objbase.h>

namespace varnox::platform {

SystemResult<Guid> Win32WorkspaceServices::NewGuid() {
  GUID guid;
  const HRESULT result = ::CoCreateGuid(&guid);
  // COM reports failure in the HRESULT and not in the last error, so the HRESULT becomes the error
  // code.
  if (FAILED(result)) return SystemError{static_cast<std::uint32_t>(result)};
  Guid bytes;
  // Copied in memory order, which on Windows puts the low byte of the first three fields first: a
  // Data1 of 0x11223344 begins with the bytes 44 33 22 11.
  std::memcpy(bytes.data(), &guid, sizeof guid);
  return bytes;
}

SystemStatus Win32WorkspaceServices::MakeFolder(const std::wstring& path) {
  return StatusOf(::CreateDirectoryW(path.c_str(), nullptr));
}

SystemResult<ProcessIdentity> Win32WorkspaceServices::CurrentIdentity() {
  toolkit::UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return LastError();
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size)) return LastError();
  const FilledBuffer user = AskSizeThenFill([&token](void* buffer, DWORD& bytes) {
    // The same variable goes in as the capacity and comes back as the length needed, so the first
    // call, made with 0, learns the size.
    return ::GetTokenInformation(token.get(), TokenUser, buffer, bytes, &bytes) != FALSE;
  });
  if (!user || user.size == 0) return SystemError{user.error};
  toolkit::UniqueLocal<wchar_t*> sidText;
  // The SID lies inside user.bytes, so the block must stay alive until the conversion is done.
  if (!::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.bytes.get())->User.Sid, sidText.put())) {
    return LastError();
  }
  return ProcessIdentity{elevation.TokenIsElevated != 0, sidText.get()};
}

namespace {

// The security descriptor an SDDL text describes; it owns its memory.
SystemResult<toolkit::UniqueLocal<PSECURITY_DESCRIPTOR>> DescriptorFrom(const std::wstring& sddl) {
  toolkit::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                              nullptr)) {
    return LastError();
  }
  return descriptor;
}

}  // namespace

// True means this call made the folder; false means the name was already taken, and whatever is
// there keeps its access as it was. Handing the descriptor to CreateDirectoryW leaves no moment in
// which the new folder exists with other rights.
SystemResult<bool> Win32WorkspaceServices::MakeSecureFolder(const std::wstring& path, const std::wstring& sddl) {
  auto descriptor = DescriptorFrom(sddl);
  if (!descriptor) return SystemError{descriptor.error()};
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor->get(), FALSE};
  if (::CreateDirectoryW(path.c_str(), &attributes)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return false;
  return SystemError{error};
}

SystemStatus Win32WorkspaceServices::SecureExistingFolder(const std::wstring& path, const std::wstring& sddl) {
  auto descriptor = DescriptorFrom(sddl);
  if (!descriptor) return SystemError{descriptor.error()};
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;  // points into the descriptor
  if (!::GetSecurityDescriptorDacl(descriptor->get(), &present, &dacl, &defaulted)) return LastError();
  // SetNamedSecurityInfoW takes a writable name, hence the copy.
  std::wstring name = path;
  // PROTECTED_DACL_SECURITY_INFORMATION cuts the folder off from entries inherited from its
  // parent; without it those would be added to the list from sddl. The error is the return value,
  // not the last error.
  const DWORD error =
      ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, dacl, nullptr);
  if (error != ERROR_SUCCESS) return SystemError{error};
  return {};
}

SystemResult<PathKind> Win32WorkspaceServices::KindOf(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // Either the name or a folder on the way to it does not exist. Other failures, such as denied
    // access, do not show that the path is missing and stay errors.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PathKind::kMissing;
    return SystemError{error};
  }
  // Tested before the directory flag, because a junction or a link to a folder carries both;
  // reported as kFolder, it could be walked into.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kFolder;
  return PathKind::kFile;
}

SystemStatus Win32WorkspaceServices::ProbeFileCreation(const std::wstring& path) {
  // No access rights are asked for, since only the creation is being tested. CREATE_ALWAYS also
  // opens a file that already exists, and closing would then delete it, so the path must be a name
  // not in use.
  const toolkit::UniqueFile probe(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!probe) return LastError();
  return {};  // closing it deletes it
}

SystemResult<std::unique_ptr<IOutputFile>> Win32WorkspaceServices::CreateOutputFile(const std::wstring& path) {
  // Share mode 0 keeps others from opening the file until the output file closes it. An existing
  // file of this name is emptied.
  toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return LastError();
  return std::unique_ptr<IOutputFile>(std::make_unique<Win32OutputFile>(std::move(file)));
}

namespace {

// A payload may leave folders deeper than MAX_PATH, and the workspace must
// still go: removal reaches paths at any length. Extraction keeps the
// ordinary limit.
std::wstring AnyLength(const std::wstring& path) { return toolkit::AnyLengthPath(path); }

}  // namespace

SystemResult<std::vector<DirectoryEntry>> Win32WorkspaceServices::ListFolder(const std::wstring& path) {
  std::wstring pattern = AnyLength(path);
  // The separator is added only where it is missing: a path ending in Work becomes one ending in
  // Work\*.*, and a path ending in a backslash gets just *.*.
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L"*.*";
  WIN32_FIND_DATAW data;
  const toolkit::UniqueFindHandle listing(
      ::FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0));
  if (!listing) return LastError();
  std::vector<DirectoryEntry> entries;
  do {
    const std::wstring name = data.cFileName;
    // In a do-while loop, continue goes to the condition, so the next entry is still fetched.
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                       (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0});
  } while (::FindNextFileW(listing.get(), &data));
  // A listing cut short is no listing: what it missed would stay unseen.
  if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) return SystemError{error};
  return entries;
}

namespace {

// Removes the file or link at |path| through its folder, held as itself.
SystemStatus RemoveEntry(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return SystemError{ERROR_INVALID_NAME};
  auto folder = PinWin32Folder(AnyLength(path.substr(0, slash)));
  if (!folder) return SystemError{folder.error()};
  return (*folder)->RemoveChild(path.substr(slash + 1));
}

}  // namespace

SystemStatus Win32WorkspaceServices::RemoveFile(const std::wstring& path) { return RemoveEntry(path); }

SystemStatus Win32WorkspaceServices::RemoveLink(const std::wstring& path) { return RemoveEntry(path); }

SystemStatus Win32WorkspaceServices::RemoveAtRestart(const std::wstring& path) {
  // With this flag a null target means deletion at the next system start. Windows records the
  // request machine-wide, which takes administrator rights, and a folder goes only if it is empty
  // by then.
  return StatusOf(::MoveFileExW(AnyLength(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
}

SystemResult<std::unique_ptr<IPinnedFolder>> Win32WorkspaceServices::PinFolder(const std::wstring& path) {
  return PinWin32Folder(AnyLength(path));
}

namespace {

// A null SID or a failed conversion gives an empty text, so ReadFolderAccess still lists a grant
// whose holder it cannot name.
std::wstring SidText(PSID sid) {
  toolkit::UniqueLocal<wchar_t*> text;
  if (!sid || !::ConvertSidToStringSidW(sid, text.put())) return {};
  return text.get();
}

}  // namespace

SystemResult<FolderAccess> Win32WorkspaceServices::ReadFolderAccess(const std::wstring& path) {
  // Both pointers lead into descriptor, which must live until the last SID has been turned into
  // text.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  toolkit::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
  const DWORD error = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                              &dacl, nullptr, descriptor.put());
  if (error != ERROR_SUCCESS) return SystemError{error};
  FolderAccess access;
  access.ownerSid = SidText(owner);
  // A null list is not an empty list: an empty one grants nothing, so the loop below runs zero
  // times and grants stays empty.
  if (!dacl) {
    access.grants.push_back({L"S-1-1-0", GENERIC_ALL});  // no list: everyone may do everything
    return access;
  }
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!::GetAce(dacl, index, &entry)) return LastError();
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;  // for what is made inside, not the folder
    // Deny entries and other kinds are passed over, so grants holds what the list allows, not the
    // effective access of an account.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) continue;
    // Both kinds begin alike: header, mask, then the SID.
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    access.grants.push_back({SidText(&allowed->SidStart), allowed->Mask});
  }
  return access;
}

void Win32WorkspaceServices::Pause(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

SystemStatus Win32WorkspaceServices::ChangeCurrentDirectory(const std::wstring& path) {
  return StatusOf(::SetCurrentDirectoryW(path.c_str()));
}

// Reads the count bytes that end skip bytes before the end of the file: with a size of 100, count
// 8 and skip 20, reading starts at 72 and covers bytes 72 to 79. Only a failed open makes the
// result an error; later failures go into readError, and size is kept once it is known.
SystemResult<FileTail> Win32WorkspaceServices::ReadFileTail(const std::wstring& path, std::size_t count,
                                                           std::size_t skip) {
  const toolkit::UniqueFile file(
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return LastError();
  FileTail tail;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) {
    tail.readError = ::GetLastError();
    return tail;
  }
  tail.size = static_cast<std::uint64_t>(size.QuadPart);
  // A file too short for the request is not a failure: the tail returns with its size and without
  // bytes.
  if (tail.size < count + skip) return tail;
  LARGE_INTEGER distance;
  // Counted back from the end, hence negative. The cast comes before the minus, since negating an
  // unsigned sum would wrap around.
  distance.QuadPart = -static_cast<LONGLONG>(count + skip);
  if (!::SetFilePointerEx(file.get(), distance, nullptr, FILE_END)) {
    tail.readError = ::GetLastError();
    return tail;
  }
  std::vector<std::uint8_t> bytes(count);
  DWORD read = 0;
  if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(count), &read, nullptr)) {
    tail.readError = ::GetLastError();
    return tail;
  }
  if (read != count) {
    tail.readError = ERROR_HANDLE_EOF;  // the file ended early
    return tail;
  }
  tail.bytes = std::move(bytes);
  return tail;
}

}  // namespace varnox::platform
