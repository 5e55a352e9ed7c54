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

// When |process| started, in FILETIME units; 0 once it has ended.
inline ULONGLONG StartTime(DWORD process) {
  const toolkit::UniqueHandle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!handle || !::GetProcessTimes(handle.get(), &created, &ended, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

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
  // A process keeps its parent's id after that parent has ended, and Wine
  // soon gives the id to a new process: another test's programs (or Wine's
  // own services) would pass for this one's children. A child starts no
  // earlier than its parent, and no process of the tree is the system's 0.
  std::map<DWORD, ULONGLONG> started{{root, StartTime(root)}};
  std::set<DWORD> tree{root};
  if (root == 0) return tree;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [process, parent] : parents) {
      if (!tree.count(parent) || tree.count(process)) continue;
      const ULONGLONG start = StartTime(process);
      if (start == 0 || start < started[parent]) continue;
      tree.insert(process);
      started[process] = start;
      grew = true;
    }
  }
  return tree;
}

}  // namespace varnox::testing
