#include "platform/win32/win32_module_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/win32_module_path.h"

namespace varnox::platform {

namespace {

// The module handle is the image's load address, where the DOS header lies.
const IMAGE_NT_HEADERS& RunningImageHeaders() {
  const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

std::span<const IMAGE_SECTION_HEADER> RunningImageSections() {
  const IMAGE_NT_HEADERS& headers = RunningImageHeaders();
  return {IMAGE_FIRST_SECTION(&headers), headers.FileHeader.NumberOfSections};
}

}  // namespace

Win32ModuleFile::Win32ModuleFile() : m_path(ReadModulePath().value_or(std::wstring())) {
  if (m_path.empty()) return;
  m_file.reset(::CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  // A file put in the image's place after it was started is not read.
  if (m_file && !MatchesRunningImage()) m_file.reset();
}

bool Win32ModuleFile::MatchesRunningImage() const {
  const IMAGE_NT_HEADERS& headers = RunningImageHeaders();
  const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
  const std::span<const IMAGE_SECTION_HEADER> sections = RunningImageSections();
  // The loader maps the headers unmoved from the file's start, so the table's distance from the
  // base is also its file offset.
  const auto tableOffset = reinterpret_cast<const std::uint8_t*>(sections.data()) - base;
  const std::size_t tableBytes = sections.size_bytes();
  if (tableOffset < 0 || static_cast<std::uint64_t>(tableOffset) + tableBytes > headers.OptionalHeader.SizeOfHeaders) {
    return false;
  }
  std::vector<std::uint8_t> onDisk(tableBytes);
  const SystemResult<std::size_t> read = ReadAt(static_cast<std::uint64_t>(tableOffset), onDisk);
  return read && *read == tableBytes && std::memcmp(onDisk.data(), sections.data(), tableBytes) == 0;
}

std::optional<std::uint64_t> Win32ModuleFile::FileOffsetOf(std::uint32_t rva, std::uint32_t size) const {
  if (!IsOpen()) return std::nullopt;
  for (const IMAGE_SECTION_HEADER& section : RunningImageSections()) {
    const std::uint64_t start = section.VirtualAddress;
    const std::uint64_t stored = start + section.SizeOfRawData;
    // With VirtualAddress 0x1000, SizeOfRawData 0x200 and PointerToRawData 0x400, |rva| 0x1010
    // gives 0x410, while a range reaching past 0x1200 does not match. The 64-bit sum keeps |rva| +
    // |size| from wrapping.
    if (rva >= start && std::uint64_t{rva} + size <= stored) {
      return std::uint64_t{section.PointerToRawData} + (rva - start);
    }
  }
  return std::nullopt;
}

SystemResult<std::size_t> Win32ModuleFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  if (!IsOpen()) return SystemError{ERROR_INVALID_HANDLE};
  // Positioned first rather than through an OVERLAPPED offset: a read given
  // an OVERLAPPED also posts a completion, which under Wine is a round trip
  // to its server on every call.
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
  DWORD read = 0;
  ::AcquireSRWLockExclusive(&m_readLock);
  const bool ok = ::SetFilePointerEx(m_file.get(), position, nullptr, FILE_BEGIN) &&
                  ::ReadFile(m_file.get(), into.data(), wanted, &read, nullptr);
  const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
  ::ReleaseSRWLockExclusive(&m_readLock);
  if (!ok) return SystemError{error};
  return std::size_t{read};
}

}  // namespace varnox::platform
