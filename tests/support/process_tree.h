// The processes a test's installer started, for the Windows helpers that
// look only at its windows.
#pragma once

#include <map>
#include <set>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <tlhelp32.h>

namespace varnox::testing {

// The processes that descend from |root|, |root| included.
inline std::set<DWORD> ProcessTree(DWORD root) {
  std::map<DWORD, DWORD> parents;
  // A failed snapshot is INVALID_HANDLE_VALUE, as a failed CreateFileW is.
  const toolkit::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = snapshot && ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    parents[entry.th32ProcessID] = entry.th32ParentProcessID;
  }
  std::set<DWORD> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [process, parent] : parents) {
      if (tree.count(parent) && tree.insert(process).second) grew = true;
    }
  }
  return tree;
}

}  // namespace varnox::testing
