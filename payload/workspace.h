// The temporary workspace: a folder named after a fresh GUID inside the
// temporary folder, made on first request, opened to every user for reading
// and running, and removed with everything in it at the end.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/diagnostic_log.h"
#include "payload/catalogue.h"
#include "payload/manifest.h"
#include "payload/workspace_removal.h"
#include "platform/result_codes.h"
#include "platform/workspace_services.h"
#include "toolkit/retry_budget.h"

namespace varnox::payload {

// The longest payload file path the installer forms (the workspace folder
// joined with a manifest name), terminator included: what extraction may
// write, removal can always reach.
inline constexpr std::size_t kTargetPathCapacity = kMaxPayloadPathLength + 1;

// The registry form of a GUID: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::wstring FormatGuid(const platform::Guid& guid);

class Workspace {
 public:
  Workspace(platform::IWorkspaceServices& files, log::DiagnosticLog& log) : m_files(files), m_log(log) {}

  // Can |parent| take files? Makes it (one level) if missing and remembers it
  // as the workspace's parent. kOk or kFail.
  ResultCode ProbeTempFolder(const std::wstring& parent);
  // Names the workspace after the zero GUID; never cleared.
  void SetZeroGuid() { m_bZeroGuid = true; }
  // The workspace folder's path, fixed by the first call for the rest of
  // the process. That first call also names it (a fresh GUID, or the zero
  // GUID) and creates it with its own protected access list (see
  // workspace_security.h). A folder already there under that name is made
  // safe first: refused when it is a link, otherwise cleared of every link
  // inside and given the protected access list. Empty when the path would
  // not fit MAX_PATH or the folder cannot be made safe; the run must then
  // write nothing.
  std::wstring GetWorkspaceFolder();
  // The workspace folder joined with the record's file name (the folder
  // itself for a record without one); nothing when too long.
  std::optional<std::wstring> GetTargetPath(const CResource& resource);
  // Keeps GetTargetPath's answer in the record (empty for nothing), for
  // everything that writes, logs or removes its file.
  void SetTargetPath(CResource& resource) { resource.m_strTargetPath = GetTargetPath(resource).value_or(L""); }
  // Makes the sub-folders on the way to the record's file inside the
  // workspace, one level at a time. kFail when one of them, or the file's
  // own name, is a link (nothing is ever written through one) or a folder
  // cannot be made.
  ResultCode MakeFoldersFor(const CResource& resource);
  // Deletes the catalogued files, then the whole tree. Links inside the
  // workspace are removed themselves, never followed, and nothing is
  // removed in a folder put in the place of the workspace or of a folder in
  // it. What another program
  // holds is tried again with growing pauses while |inUseWait| lasts. What
  // is still there then is handed to the system to remove at the next
  // restart when the process may do so, and otherwise logged as left
  // behind. Once |timeLimit| is reached, the workspace is left behind with
  // what is still in it. Never fails the run: every failure is only logged.
  void RemoveWorkspace(const ResourceList& catalogue, toolkit::RetryBudget& inUseWait,
                       const RemovalTimeLimit& timeLimit);

 private:
  bool MakeSecure(const std::wstring& path);
  bool MakeExistingFolderSafe(const std::wstring& path, const std::wstring& sddl);
  bool RemoveLinksInside(const std::wstring& folder);

  platform::IWorkspaceServices& m_files;
  log::DiagnosticLog& m_log;
  std::wstring m_strTempParent;
  std::wstring m_strWorkspace;
  // Held from the workspace's making to its removal: the folder the
  // removal acts in.
  std::unique_ptr<platform::IPinnedFolder> m_pin;
  bool m_bZeroGuid = false;
  bool m_bRefused = false;
};

}  // namespace varnox::payload
