// Copies a folder tree with CopyFileW: the benchmark's yardstick for
// extraction, shared by its copy programs.
#pragma once

#include <string>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::bench {

// Works depth first, making each folder before filling it, and stops at the first failure, leaving
// what was already copied in place.
inline bool CopyTree(const std::wstring& from, const std::wstring& to) {
  // An existing folder is accepted, so trees merge; a missing parent of |to| fails.
  if (!::CreateDirectoryW(to.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  WIN32_FIND_DATAW entry{};
  const toolkit::UniqueFindHandle listing(::FindFirstFileW((from + L"\\*").c_str(), &entry));
  if (!listing) return false;
  do {
    const std::wstring name = entry.cFileName;
    // Following these would recurse endlessly; continue still advances through FindNextFileW.
    if (name == L"." || name == L"..") continue;
    const std::wstring source = from + L"\\" + name;
    const std::wstring target = to + L"\\" + name;
    // FALSE lets CopyFileW overwrite an existing target.
    const bool copied = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CopyTree(source, target)
                                                                            : ::CopyFileW(source.c_str(), target.c_str(), FALSE);
    if (!copied) return false;
  } while (::FindNextFileW(listing.get(), &entry));
  return true;
}

}  // namespace varnox::bench
