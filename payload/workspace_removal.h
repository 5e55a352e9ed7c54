// Removing the workspace and everything in it at the end of a run, without
// ever acting through a link: the workspace is held open as itself, and
// everything in it is reached through its folder's hold, one name at a time,
// so that the work grows with the entries and not with their depth. A
// folder put in the place of one of ours, or a link put there, is never
// entered, and a link is removed itself or left, never what it points to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "log/diagnostic_log.h"
#include "platform/process_environment.h"
#include "platform/workspace_services.h"
#include "toolkit/retry_budget.h"

namespace varnox::payload {

// The longest the removal of one workspace may take, by the system's clock,
// waits for held files included: a tree too big to remove in that time
// never holds the run's exit code back for longer.
struct RemovalTimeLimit {
  const platform::IProcessEnvironment& clock;
  std::uint32_t milliseconds;
};

class WorkspaceRemoval {
 public:
  // The time limit runs from here.
  WorkspaceRemoval(platform::IWorkspaceServices& files, log::DiagnosticLog& log, const RemovalTimeLimit& limit)
      : m_files(files), m_log(log), m_limit(limit), m_start(limit.clock.TickCount()) {}

  // Deletes |file| in the workspace |root| (held by |rootPin|); its folders
  // on the way must be real folders of the workspace. A file that is not
  // there is no failure; any other failure is logged.
  void RemoveFileInside(const std::wstring& root, platform::IPinnedFolder& rootPin, const std::wstring& file);

  // Removes the tree at |root|, held by |rootPin|. What another program
  // holds is tried again with growing pauses while |inUseWait| lasts. What
  // is still there then is handed to the system to remove at the next
  // restart when the process may do so and nobody else could put a link on
  // its path meanwhile, and otherwise logged as left behind. Once the time
  // limit is reached, the workspace is left behind with what is still in it.
  void RemoveTree(const std::wstring& root, platform::IPinnedFolder& rootPin, toolkit::RetryBudget& inUseWait);

 private:
  enum class Removal { kGone, kHeld, kStuck, kOutOfTime };
  enum class Logging { kEveryStep, kQuiet };

  // One pass over the folder at |path|, held by |pin|, deepest first, then
  // the folder itself. Adds what another program holds to |held|.
  Removal EmptyAndRemove(const std::wstring& path, platform::IPinnedFolder& pin, Logging logging,
                         std::vector<std::wstring>& held);
  Removal RemoveLinkEntry(const std::wstring& path, platform::IPinnedFolder& parent, const std::wstring& name,
                          Logging logging, std::vector<std::wstring>& held);
  // Empties and removes a sub-folder, held as itself while it is emptied.
  Removal RemoveSubFolder(const std::wstring& path, platform::IPinnedFolder& parent,
                          const platform::DirectoryEntry& entry, Logging logging, std::vector<std::wstring>& held);
  Removal Classify(const platform::SystemStatus& status, const std::wstring& path, bool accessDeniedMeansHeld,
                   Logging logging, std::vector<std::wstring>& held);
  // False, logged, when |path| no longer leads to the folder |pin| holds.
  bool StillOurs(const std::wstring& path, platform::IPinnedFolder& pin);
  bool OutOfTime() const;
  // False when the time limit stopped it before everything was seen.
  bool DisposeOfLeftovers(const std::wstring& path, platform::IPinnedFolder& pin, bool mayScheduleRestart);
  void ScheduleOrLeave(const std::wstring& path, bool mayScheduleRestart);

  platform::IWorkspaceServices& m_files;
  log::DiagnosticLog& m_log;
  RemovalTimeLimit m_limit;
  std::uint32_t m_start;
};

}  // namespace varnox::payload
