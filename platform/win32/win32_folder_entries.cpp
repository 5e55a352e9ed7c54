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
constexpr auto kInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);

using NtCreateFileFunction = NTSTATUS NTAPI(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                            PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtQueryDirectoryFileFunction = NTSTATUS NTAPI(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                    FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
using NtQueryInformationFileFunction = NTSTATUS NTAPI(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using NtQueryObjectFunction = NTSTATUS NTAPI(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
using RtlNtStatusToDosErrorFunction = ULONG NTAPI(NTSTATUS);

// The native API, from ntdll, which every process has loaded before its
// first instruction: looked up, never loaded.
struct NativeApi {
  NtCreateFileFunction* createFile = nullptr;
  NtQueryDirectoryFileFunction* queryDirectory = nullptr;
  NtQueryInformationFileFunction* queryInformation = nullptr;
  NtQueryObjectFunction* queryObject = nullptr;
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
                     Export<NtQueryInformationFileFunction>(ntdll, "NtQueryInformationFile"),
                     Export<NtQueryObjectFunction>(ntdll, "NtQueryObject"),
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
SystemStatus List(HANDLE folder, bool fresh, const std::wstring* mask, std::vector<DirectoryEntry>* entries,
                  ListedEntry* single) {
  const NativeApi& api = Native();
  if (!api.queryDirectory) return SystemError{ERROR_INVALID_FUNCTION};
  toolkit::UniqueHandle own;
  if (fresh) {
    auto listing = OpenEntry(folder, L"", FILE_LIST_DIRECTORY, true, true);
    if (!listing) return SystemError{listing.error()};
    own = std::move(*listing);
    folder = own.get();
  }
  std::vector<std::uint64_t> buffer(kListingBytes / sizeof(std::uint64_t));  // aligned for the records
  UNICODE_STRING name{};
  if (mask) {
    name.Buffer = const_cast<wchar_t*>(mask->c_str());
    name.Length = name.MaximumLength = static_cast<USHORT>(mask->size() * sizeof(wchar_t));
  }
  for (bool first = true;; first = false) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        api.queryDirectory(folder, nullptr, nullptr, nullptr, &io, buffer.data(), kListingBytes,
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
                            (attributes & FILE_ATTRIBUTE_READONLY) != 0,
                            static_cast<std::uint64_t>(record->FileId.QuadPart)});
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

SystemResult<std::vector<DirectoryEntry>> ListEntries(HANDLE folder, bool fresh) {
  std::vector<DirectoryEntry> entries;
  if (const SystemStatus listed = List(folder, fresh, nullptr, &entries, nullptr); !listed) {
    return SystemError{listed.error()};
  }
  return entries;
}

SystemResult<ListedEntry> ListedEntryOf(HANDLE folder, const std::wstring& name) {
  ListedEntry entry;
  if (const SystemStatus listed = List(folder, true, &name, nullptr, &entry); !listed) return SystemError{listed.error()};
  return entry;
}

SystemResult<FileIdentity> IdentityOf(HANDLE handle, std::uint32_t* attributes) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return LastError();
  if (attributes) *attributes = information.dwFileAttributes;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

SystemResult<std::uint32_t> AttributesOf(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic))) return LastError();
  return static_cast<std::uint32_t>(basic.FileAttributes);
}

SystemResult<std::uint64_t> IndexOf(HANDLE handle) {
  const NativeApi& api = Native();
  if (!api.queryInformation) return SystemError{ERROR_INVALID_FUNCTION};
  LARGE_INTEGER index{};  // FILE_INTERNAL_INFORMATION
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = api.queryInformation(handle, &io, &index, sizeof(index), kInternalInformation);
  if (status < 0) return ErrorOf(status);
  return static_cast<std::uint64_t>(index.QuadPart);
}

SystemResult<std::wstring> FullNameOf(HANDLE handle) {
  const NativeApi& api = Native();
  if (!api.queryObject) return SystemError{ERROR_INVALID_FUNCTION};
  // The longest name the system has, and the record's own fields.
  std::vector<std::uint64_t> buffer((sizeof(UNICODE_STRING) + 65536 * sizeof(wchar_t)) / sizeof(std::uint64_t) + 1);
  ULONG size = 0;
  const NTSTATUS status = api.queryObject(handle, ObjectNameInformation, buffer.data(),
                                          static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t)), &size);
  if (status < 0) return ErrorOf(status);
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

}  // namespace varnox::platform
