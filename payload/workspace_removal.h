// Removing the workspace and everything in it at the end of a run, without
// ever acting through a link: every folder is held open as itself while it
// is emptied, and before anything in it is removed the folder's path must
// still lead to that very folder. A folder put in the place of one of ours,
// or a link put there, is never entered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "log/diagnostic_log.h"
#include "platform/workspace_services.h"
#include "toolkit/retry_budget.h"

namespace varnox::payload {

class WorkspaceRemoval {
 public:
  WorkspaceRemoval(platform::IWorkspaceServices& files, log::DiagnosticLog& log) : m_files(files), m_log(log) {}

  // Deletes |file| in the workspace |root| (held by |rootPin|); its folders
  // on the way must be real folders of the workspace. A file that is not
  // there is no failure; any other failure is logged.
  void RemoveFileInside(const std::wstring& root, platform::IPinnedFolder& rootPin, const std::wstring& file);

  // Removes the tree at |root|, held by |rootPin|. What another program
  // holds is tried again with growing pauses while |inUseWait| lasts. What
  // is still there then is handed to the system to remove at the next
  // restart when the process may do so and nobody else could put a link on
  // its path meanwhile, and otherwise logged as left behind.
  void RemoveTree(const std::wstring& root, platform::IPinnedFolder& rootPin, toolkit::RetryBudget& inUseWait);

 private:
  enum class Removal { kGone, kHeld, kStuck };
  enum class Logging { kEveryStep, kQuiet };

  // One pass over the folder at |path|, deepest first, then the folder
  // itself. Adds what another program holds to |held|.
  Removal EmptyAndRemove(const std::wstring& path, platform::IPinnedFolder& pin, Logging logging,
                         std::vector<std::wstring>& held);
  Removal RemoveLinkEntry(const std::wstring& path, Logging logging, std::vector<std::wstring>& held);
  // Empties and removes a sub-folder, held as itself while it is emptied.
  Removal RemoveSubFolder(const std::wstring& path, Logging logging, std::vector<std::wstring>& held);
  Removal Classify(const platform::SystemStatus& status, const std::wstring& path, bool accessDeniedMeansHeld,
                   Logging logging, std::vector<std::wstring>& held);
  // False, logged, when |path| no longer leads to the folder |pin| holds.
  bool StillOurs(const std::wstring& path, platform::IPinnedFolder& pin);
  bool IsLink(const std::wstring& path);
  void DisposeOfLeftovers(const std::wstring& path, platform::IPinnedFolder& pin, bool mayScheduleRestart);
  void ScheduleOrLeave(const std::wstring& path, bool mayScheduleRestart);

  platform::IWorkspaceServices& m_files;
  log::DiagnosticLog& m_log;
};

}  // namespace varnox::payload
