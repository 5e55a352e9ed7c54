#include "payload/workspace_removal.h"

#include <algorithm>

#include "payload/workspace_security.h"
#include "platform/result_codes.h"

namespace varnox::payload {

bool WorkspaceRemoval::StillOurs(const std::wstring& path, platform::IPinnedFolder& pin) {
  if (pin.IsAt(path)) return true;
  m_log.LogPrintf(L"Refusing to remove through '%s': it is no longer the folder that was made\n", path);
  return false;
}

bool WorkspaceRemoval::OutOfTime() const {
  // Unsigned: right across the clock's wrap.
  return m_limit.clock.TickCount() - m_start >= m_limit.milliseconds;
}

void WorkspaceRemoval::RemoveFileInside(const std::wstring& root, platform::IPinnedFolder& rootPin,
                                        const std::wstring& file) {
  // What is left goes with the tree, which stops at once then.
  if (OutOfTime() || file.size() <= root.size() + 1 || !StillOurs(root, rootPin)) return;
  // Each folder on the way is held as itself, reached through the one
  // before, so that none of them can be swapped for a link meanwhile.
  std::vector<std::unique_ptr<platform::IPinnedFolder>> pins;
  platform::IPinnedFolder* folder = &rootPin;
  std::size_t start = root.size() + 1;
  for (std::size_t slash = file.find(L'\\', start); slash != std::wstring::npos; slash = file.find(L'\\', start)) {
    auto pin = folder->PinChild({file.substr(start, slash - start), true});
    // Missing: nothing of it was written. A link: never entered.
    if (!pin) return;
    pins.push_back(std::move(*pin));
    folder = pins.back().get();
    start = slash + 1;
  }
  // A catalogued file that was never written is nothing to report.
  const platform::SystemStatus removed = folder->RemoveChild(file.substr(start));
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
        if (OutOfTime()) return Removal::kOutOfTime;
        // Once a pass: everything else is reached through this hold.
        if (!StillOurs(root, rootPin)) return Removal::kStuck;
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
  if (outcome == Removal::kOutOfTime) {
    m_log.LogPrintf(L"Left behind '%s'\n", root);
    return;
  }
  const platform::SystemResult<platform::ProcessIdentity> identity = m_files.CurrentIdentity();
  const bool mayScheduleRestart = identity && identity->elevated && OnlyAdministratorsCanReplace(m_files, root);
  if (!StillOurs(root, rootPin)) {
    m_log.LogPrintf(L"Left behind '%s'\n", root);
    return;
  }
  DisposeOfLeftovers(root, rootPin, mayScheduleRestart);
}

WorkspaceRemoval::Removal WorkspaceRemoval::EmptyAndRemove(const std::wstring& path, platform::IPinnedFolder& pin,
                                                           Logging logging, std::vector<std::wstring>& held) {
  const bool everyStep = logging == Logging::kEveryStep;
  std::wstring prefix = path;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  bool anyHeld = false;
  bool anyStuck = false;
  if (const auto entries = pin.List()) {
    for (const platform::DirectoryEntry& entry : *entries) {
      if (OutOfTime()) return Removal::kOutOfTime;
      const std::wstring full = prefix + entry.name;
      Removal removal = Removal::kGone;
      if (entry.isLink) {
        removal = RemoveLinkEntry(full, pin, entry.name, logging, held);
      } else if (entry.isDirectory) {
        removal = RemoveSubFolder(full, pin, entry, logging, held);
      } else {
        if (everyStep) m_log.LogPrintf(L"Deletion file '%s'\n", full);
        // A running program's file, or one opened for it, is denied too.
        removal = Classify(pin.RemoveChild(entry.name), full, !entry.isReadOnly, logging, held);
      }
      if (removal == Removal::kOutOfTime) return removal;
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

WorkspaceRemoval::Removal WorkspaceRemoval::RemoveLinkEntry(const std::wstring& path, platform::IPinnedFolder& parent,
                                                            const std::wstring& name, Logging logging,
                                                            std::vector<std::wstring>& held) {
  // Removing the link itself never touches what it points to.
  if (logging == Logging::kEveryStep) m_log.LogPrintf(L"Deletion link '%s'\n", path);
  return Classify(parent.RemoveChild(name), path, false, logging, held);
}

WorkspaceRemoval::Removal WorkspaceRemoval::RemoveSubFolder(const std::wstring& path, platform::IPinnedFolder& parent,
                                                            const platform::DirectoryEntry& entry, Logging logging,
                                                            std::vector<std::wstring>& held) {
  // A folder is entered only as itself: one that became a link since it
  // was listed is removed as a link.
  const auto pin = parent.PinChild(entry);
  if (!pin) {
    const platform::SystemResult<platform::PathKind> kind = parent.KindOfChild(entry.name);
    if (kind && *kind == platform::PathKind::kLink) return RemoveLinkEntry(path, parent, entry.name, logging, held);
  }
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

bool WorkspaceRemoval::DisposeOfLeftovers(const std::wstring& path, platform::IPinnedFolder& pin,
                                          bool mayScheduleRestart) {
  bool complete = true;
  if (const auto entries = pin.List()) {
    for (const platform::DirectoryEntry& entry : *entries) {
      if (OutOfTime()) {
        complete = false;
        break;
      }
      const std::wstring full = path + L"\\" + entry.name;
      std::unique_ptr<platform::IPinnedFolder> folder;
      if (entry.isDirectory && !entry.isLink) {
        if (auto pinned = pin.PinChild(entry)) folder = std::move(*pinned);
      }
      // A folder that cannot be held as itself is not entered either.
      if (entry.isLink || (entry.isDirectory && !folder)) {
        // Removal at restart might follow it.
        m_log.LogPrintf(L"Left behind '%s'\n", full);
      } else if (folder) {
        if (!DisposeOfLeftovers(full, *folder, mayScheduleRestart)) {
          complete = false;
          break;
        }
      } else {
        // A link to a file may show as a plain file.
        const platform::SystemResult<platform::PathKind> kind = pin.KindOfChild(entry.name);
        if (kind && *kind == platform::PathKind::kMissing) continue;
        if (kind && *kind == platform::PathKind::kFile) {
          ScheduleOrLeave(full, mayScheduleRestart);
        } else {
          m_log.LogPrintf(L"Left behind '%s'\n", full);
        }
      }
    }
  }
  // After what is in it: the system removes a folder only once it is empty.
  if (complete) {
    ScheduleOrLeave(path, mayScheduleRestart);
  } else {
    m_log.LogPrintf(L"Left behind '%s'\n", path);
  }
  return complete;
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
