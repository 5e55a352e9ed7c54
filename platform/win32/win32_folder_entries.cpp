#include "platform/win32/win32_folder_entries.h"

#include "platform/win32/win32_last_error.h"

// After windows.h.
#include <winternl.h>

namespace varnox::platform {

namespace {

// Not in every SDK's headers.
constexpr ULONG kOpenReparsePoint = 0x00200000;     // FILE_OPEN_REPARSE_POINT
constexpr ULONG kOpenForBackupIntent = 0x00004000;  // FILE_OPEN_FOR_BACKUP_INTENT
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr auto kIdBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);

using NtCreateFileFunction = NTSTATUS NTAPI(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                            PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtQueryDirectoryFileFunction = NTSTATUS NTAPI(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                    FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
using RtlNtStatusToDosErrorFunction = ULONG NTAPI(NTSTATUS);

// The native API, from ntdll, which every process has loaded before its
// first instruction: looked up, never loaded.
struct NativeApi {
  NtCreateFileFunction* createFile = nullptr;
  NtQueryDirectoryFileFunction* queryDirectory = nullptr;
  RtlNtStatusToDosErrorFunction* toWin32 = nullptr;
};

template <typename Function>
Function* Export(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

const NativeApi& Native() {
  static const NativeApi api = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return NativeApi{Export<NtCreateFileFunction>(ntdll, "NtCreateFile"),
                     Export<NtQueryDirectoryFileFunction>(ntdll, "NtQueryDirectoryFile"),
                     Export<RtlNtStatusToDosErrorFunction>(ntdll, "RtlNtStatusToDosError")};
  }();
  return api;
}

SystemError ErrorOf(NTSTATUS status) {
  const NativeApi& api = Native();
  return SystemError{api.toWin32 ? api.toWin32(status) : static_cast<std::uint32_t>(ERROR_INVALID_FUNCTION)};
}

constexpr std::size_t kListingBytes = 64 * 1024;

// Fills |into| with the folder's entries from a fresh listing handle, with
// |mask| (one exact name) or all of them. Wine keeps the first mask a
// handle was listed with, hence a handle for each listing.
SystemStatus List(HANDLE folder, const std::wstring* mask, std::vector<DirectoryEntry>* entries,
                  ListedEntry* single) {
  const NativeApi& api = Native();
  if (!api.queryDirectory) return SystemError{ERROR_INVALID_FUNCTION};
  auto listing = OpenEntry(folder, L"", FILE_LIST_DIRECTORY, true, true);
  if (!listing) return SystemError{listing.error()};
  std::vector<std::uint64_t> buffer(kListingBytes / sizeof(std::uint64_t));  // aligned for the records
  UNICODE_STRING name{};
  if (mask) {
    name.Buffer = const_cast<wchar_t*>(mask->c_str());
    name.Length = name.MaximumLength = static_cast<USHORT>(mask->size() * sizeof(wchar_t));
  }
  for (bool first = true;; first = false) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        api.queryDirectory(listing->get(), nullptr, nullptr, nullptr, &io, buffer.data(), kListingBytes,
                           kIdBothDirectoryInformation, mask != nullptr, mask ? &name : nullptr, first);
    if (status == kNoMoreFiles && !first) return {};
    if (status < 0) return ErrorOf(status);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    for (std::size_t at = 0;;) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
      const std::wstring entry(record->FileName, record->FileNameLength / sizeof(wchar_t));
      const DWORD attributes = record->FileAttributes;
      if (single) {
        *single = {attributes, static_cast<std::uint64_t>(record->FileId.QuadPart)};
        return {};
      }
      if (entry != L"." && entry != L"..") {
        entries->push_back({entry, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                            (attributes & FILE_ATTRIBUTE_READONLY) != 0});
      }
      if (record->NextEntryOffset == 0) break;
      at += record->NextEntryOffset;
    }
  }
}

}  // namespace

SystemResult<toolkit::UniqueHandle> OpenEntry(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                                              bool directory, bool shareDelete) {
  const NativeApi& api = Native();
  if (!api.createFile) return SystemError{ERROR_INVALID_FUNCTION};
  UNICODE_STRING path;
  path.Buffer = const_cast<wchar_t*>(name.c_str());
  path.Length = path.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  const ULONG sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | (shareDelete ? FILE_SHARE_DELETE : 0);
  const ULONG options = kOpenReparsePoint | kOpenForBackupIntent | FILE_SYNCHRONOUS_IO_NONALERT |
                        (directory ? FILE_DIRECTORY_FILE : 0);
  const NTSTATUS status =
      api.createFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, sharing, FILE_OPEN, options, nullptr, 0);
  if (status < 0) return ErrorOf(status);
  return toolkit::UniqueHandle(opened);
}

SystemResult<std::vector<DirectoryEntry>> ListEntries(HANDLE folder) {
  std::vector<DirectoryEntry> entries;
  if (const SystemStatus listed = List(folder, nullptr, &entries, nullptr); !listed) return SystemError{listed.error()};
  return entries;
}

SystemResult<ListedEntry> ListedEntryOf(HANDLE folder, const std::wstring& name) {
  ListedEntry entry;
  if (const SystemStatus listed = List(folder, &name, nullptr, &entry); !listed) return SystemError{listed.error()};
  return entry;
}

SystemResult<FileIdentity> IdentityOf(HANDLE handle, std::uint32_t* attributes) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return LastError();
  if (attributes) *attributes = information.dwFileAttributes;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

SystemResult<std::wstring> PathOnVolume(HANDLE handle) {
  // The longest path the system has, and the record's own fields.
  std::vector<std::uint64_t> buffer((sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t)) / sizeof(std::uint64_t) + 1);
  auto* name = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!::GetFileInformationByHandleEx(handle, FileNameInfo, name, static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t)))) {
    return LastError();
  }
  return std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t));
}

}  // namespace varnox::platform
