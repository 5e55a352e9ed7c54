// The temporary workspace: a folder named after a fresh GUID inside the
// temporary folder, made on first request, opened to every user for reading
// and running, and removed with everything in it at the end.
#pragma once

#include <optional>
#include <string>

#include "app/diagnostic_log.h"
#include "payload/catalogue.h"
#include "platform/result_codes.h"
#include "platform/workspace_services.h"

namespace varnox::payload {

// The registry form of a GUID: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::wstring FormatGuid(const platform::Guid& guid);

class Workspace {
 public:
  Workspace(platform::IWorkspaceServices& files, app::DiagnosticLog& log) : files_(files), log_(log) {}

  // Can |parent| take files? Makes it (one level) if missing and remembers it
  // as the workspace's parent. kOk or kFail.
  ResultCode ProbeTempFolder(const std::wstring& parent);
  // Names the workspace after the zero GUID; never cleared.
  void SetZeroGuid() { g_bZeroGuid = true; }
  // The workspace folder, made (and opened to every user) on the first call;
  // the same path for the rest of the process. Empty when the path would
  // not fit MAX_PATH.
  std::wstring GetWorkspaceFolder();
  // The workspace folder joined with the record's file name (the folder
  // itself for a record without one); nothing when too long.
  std::optional<std::wstring> GetTargetPath(const CResource& resource);
  // Deletes the catalogued files, then the whole tree. Links inside the
  // workspace are removed themselves, never followed.
  ResultCode RemoveWorkspace(const ResourceList& catalogue);
  void DeleteFolderTree(const std::wstring& path);

 private:
  platform::IWorkspaceServices& files_;
  app::DiagnosticLog& log_;
  std::wstring g_strTempParent;
  std::wstring g_strWorkspace;
  bool g_bZeroGuid = false;
};

}  // namespace varnox::payload
