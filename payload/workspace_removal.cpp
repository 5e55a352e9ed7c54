#include "payload/workspace_removal.h"

#include <algorithm>

#include "payload/workspace_security.h"
#include "platform/result_codes.h"

namespace varnox::payload {

bool WorkspaceRemoval::IsLink(const std::wstring& path) {
  const platform::SystemResult<platform::PathKind> kind = m_files.KindOf(path);
  return kind && *kind == platform::PathKind::kLink;
}

bool WorkspaceRemoval::StillOurs(const std::wstring& path, platform::IPinnedFolder& pin) {
  if (pin.IsAt(path)) return true;
  m_log.LogPrintf(L"Refusing to remove through '%s': it is no longer the folder that was made\n", path);
  return false;
}

void WorkspaceRemoval::RemoveFileInside(const std::wstring& root, platform::IPinnedFolder& rootPin,
                                        const std::wstring& file) {
  if (!StillOurs(root, rootPin)) return;
  // Each folder on the way is held as itself, so that none of them can be
  // swapped for a link between the check and the delete.
  std::vector<std::unique_ptr<platform::IPinnedFolder>> pins;
  for (std::size_t slash = file.find(L'\\', root.size() + 1); slash != std::wstring::npos;
       slash = file.find(L'\\', slash + 1)) {
    const std::wstring folder = file.substr(0, slash);
    auto pin = m_files.PinFolder(folder);
    // Missing: nothing of it was written. A link: never entered.
    if (!pin) return;
    pins.push_back(std::move(*pin));
  }
  if (!pins.empty() && !StillOurs(file.substr(0, file.find_last_of(L'\\')), *pins.back())) return;
  // A catalogued file that was never written is nothing to report.
  const platform::SystemStatus removed = m_files.RemoveFile(file);
  if (!removed && removed.error() != kWin32FileNotFound && removed.error() != kWin32PathNotFound) {
    m_log.LogSystemError(removed.error());
  }
}

void WorkspaceRemoval::RemoveTree(const std::wstring& root, platform::IPinnedFolder& rootPin,
                                  toolkit::RetryBudget& inUseWait) {
  std::vector<std::wstring> held;
  std::vector<std::wstring> announced;
  Logging logging = Logging::kEveryStep;  // the first pass only
  const Removal outcome = toolkit::RetryWhileHeld(
      inUseWait,
      [&] {
        held.clear();
        const Removal pass = EmptyAndRemove(root, rootPin, logging, held);
        logging = Logging::kQuiet;
        return pass;
      },
      [](Removal pass) { return pass == Removal::kHeld; },
      [&](Removal, std::uint32_t) {
        for (const std::wstring& path : held) {
          if (std::find(announced.begin(), announced.end(), path) != announced.end()) continue;
          m_log.LogPrintf(L"Waiting for '%s': in use by another program\n", path);
          announced.push_back(path);
        }
      },
      [&](std::uint32_t milliseconds) { m_files.Pause(milliseconds); });
  if (outcome == Removal::kGone) return;
  const platform::SystemResult<platform::ProcessIdentity> identity = m_files.CurrentIdentity();
  const bool mayScheduleRestart = identity && identity->elevated && OnlyAdministratorsCanReplace(m_files, root);
  DisposeOfLeftovers(root, rootPin, mayScheduleRestart);
}

WorkspaceRemoval::Removal WorkspaceRemoval::EmptyAndRemove(const std::wstring& path, platform::IPinnedFolder& pin,
                                                           Logging logging, std::vector<std::wstring>& held) {
  const bool everyStep = logging == Logging::kEveryStep;
  std::wstring prefix = path;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  bool anyHeld = false;
  bool anyStuck = false;
  if (!StillOurs(path, pin)) return Removal::kStuck;
  if (const auto entries = m_files.ListFolder(path)) {
    for (const platform::DirectoryEntry& entry : *entries) {
      const std::wstring full = prefix + entry.name;
      Removal removal = Removal::kGone;
      if (!StillOurs(path, pin)) return Removal::kStuck;
      if (entry.isLink) {
        removal = RemoveLinkEntry(full, logging, held);
      } else if (entry.isDirectory) {
        removal = RemoveSubFolder(full, logging, held);
      } else {
        if (everyStep) m_log.LogPrintf(L"Deletion file '%s'\n", full);
        // A running program's file, or one opened for it, is denied too.
        removal = Classify(m_files.RemoveFile(full), full, !entry.isReadOnly, logging, held);
      }
      anyHeld = anyHeld || removal == Removal::kHeld;
      anyStuck = anyStuck || removal == Removal::kStuck;
    }
  } else {
    // Nothing was listed, so nothing below was tried: what is there stays.
    if (everyStep) {
      m_log.LogPrintf(L"Failed to list '%s'\n", path);
      m_log.LogSystemError(entries.error());
    }
  }
  if (everyStep) m_log.LogPrintf(L"Remove Folder '%s'\n", path);
  const platform::SystemStatus removed = pin.Remove();
  if (!removed && removed.error() == kWin32DirectoryNotEmpty) {
    if (everyStep) m_log.LogSystemError(removed.error());
    if (anyHeld) return Removal::kHeld;
    if (anyStuck) return Removal::kStuck;
    // Everything inside was deleted, yet some of it is still there until
    // the program that has it open lets go.
    held.push_back(path);
    return Removal::kHeld;
  }
  return Classify(removed, path, false, logging, held);
}

WorkspaceRemoval::Removal WorkspaceRemoval::RemoveLinkEntry(const std::wstring& path, Logging logging,
                                                            std::vector<std::wstring>& held) {
  // Removing the link itself never touches what it points to.
  if (logging == Logging::kEveryStep) m_log.LogPrintf(L"Deletion link '%s'\n", path);
  return Classify(m_files.RemoveLink(path), path, false, logging, held);
}

WorkspaceRemoval::Removal WorkspaceRemoval::RemoveSubFolder(const std::wstring& path, Logging logging,
                                                            std::vector<std::wstring>& held) {
  // A folder is entered only as itself: one that became a link since it
  // was listed is removed as a link.
  const auto pin = m_files.PinFolder(path);
  if (!pin && IsLink(path)) return RemoveLinkEntry(path, logging, held);
  if (logging == Logging::kEveryStep) m_log.LogPrintf(L"Deletion subfolder Folder of '%s'\n", path);
  if (!pin) return Classify(platform::SystemError{pin.error()}, path, false, logging, held);
  return EmptyAndRemove(path, **pin, logging, held);
}

WorkspaceRemoval::Removal WorkspaceRemoval::Classify(const platform::SystemStatus& status, const std::wstring& path,
                                                     bool accessDeniedMeansHeld, Logging logging,
                                                     std::vector<std::wstring>& held) {
  if (status) return Removal::kGone;
  const std::uint32_t error = status.error();
  if (logging == Logging::kEveryStep) m_log.LogSystemError(error);
  if (error == kWin32FileNotFound || error == kWin32PathNotFound) return Removal::kGone;
  if (error == kWin32SharingViolation || error == kWin32LockViolation ||
      (accessDeniedMeansHeld && error == kWin32AccessDenied)) {
    held.push_back(path);
    return Removal::kHeld;
  }
  return Removal::kStuck;
}

void WorkspaceRemoval::DisposeOfLeftovers(const std::wstring& path, platform::IPinnedFolder& pin,
                                          bool mayScheduleRestart) {
  if (!StillOurs(path, pin)) {
    m_log.LogPrintf(L"Left behind '%s'\n", path);
    return;
  }
  if (const auto entries = m_files.ListFolder(path)) {
    for (const platform::DirectoryEntry& entry : *entries) {
      const std::wstring full = path + L"\\" + entry.name;
      std::unique_ptr<platform::IPinnedFolder> folder;
      if (entry.isDirectory && !entry.isLink) {
        if (auto pinned = m_files.PinFolder(full)) folder = std::move(*pinned);
      }
      // A folder that cannot be held as itself is not entered either.
      if (entry.isLink || (entry.isDirectory && !folder)) {
        // Removal at restart might follow it.
        m_log.LogPrintf(L"Left behind '%s'\n", full);
      } else if (folder) {
        DisposeOfLeftovers(full, *folder, mayScheduleRestart);
      } else {
        ScheduleOrLeave(full, mayScheduleRestart);
      }
    }
  }
  // After what is in it: the system removes a folder only once it is empty.
  ScheduleOrLeave(path, mayScheduleRestart);
}

void WorkspaceRemoval::ScheduleOrLeave(const std::wstring& path, bool mayScheduleRestart) {
  platform::SystemStatus scheduled;
  if (mayScheduleRestart) {
    scheduled = m_files.RemoveAtRestart(path);
    if (scheduled) {
      m_log.LogPrintf(L"Removal of '%s' scheduled for restart\n", path);
      return;
    }
  }
  m_log.LogPrintf(L"Left behind '%s'\n", path);
  if (!scheduled) m_log.LogSystemError(scheduled.error());
}

}  // namespace varnox::payload
