#include "app/installer_work.h"

#include "app/workspace_limits.h"
#include "res/string_table.h"

namespace varnox::app {

ResultCode InstallerWork::PromptForTempFolder(const cmdline::RunSettings& settings, WorkerContext& context,
                                              std::wstring& folder) {
  if (settings.m_bSilent) {
    m_services.log.LogText(L"Not Prompting the user as silent installation\n");
    return kFail;
  }
  const std::wstring caption = m_services.config.Text(IDS_UI_TEMP_FOLDER_CAPTION, m_services.config.ProductName());
  ++context.m_nModalCount;
  const std::optional<std::wstring> entered = m_services.ui.PromptForTempFolder(caption, folder);
  --context.m_nModalCount;
  if (!entered) return kFail;
  folder = *entered;
  return kOk;
}

ResultCode InstallerWork::Run(cmdline::RunSettings& settings, WorkerContext& context, std::int32_t& exitCode) {
  payload::Workspace& workspace = m_services.workspace;
  if (workspace.ProbeTempFolder(settings.m_strTempFolder) != kOk) {
    // Nothing has been extracted yet: returning here needs no clean-up.
    const ResultCode prompted = PromptForTempFolder(settings, context, settings.m_strTempFolder);
    if (prompted != kOk) return prompted;
    const ResultCode probed = workspace.ProbeTempFolder(settings.m_strTempFolder);
    if (probed != kOk) return probed;
  }
  if (settings.m_bZeroGuid) workspace.SetZeroGuid();
  // Nothing is written, run or removed without a workspace that is safe.
  if (workspace.GetWorkspaceFolder().empty()) return kFail;

  toolkit::RetryBudget inUseWait(kInUseWaitMilliseconds);
  m_services.extractor.ExtractEmbeddedInfo(m_services.process.ModulePath());
  std::wstring program;
  ResultCode result = m_services.extractor.EnumerateResources(m_services.resources.Module(), context.m_listResources,
                                                             program, context.m_progress);
  if (result == kOk) context.m_progress.Finish();

  if (settings.m_bRun && result == kOk) {
    result = launch::RunProgram({m_services.launcher, m_services.wow64, m_services.files, m_services.files, workspace, m_services.config,
                                 m_services.log, *context.m_hPayloadShown, inUseWait},
                                program, settings.m_strCommandLine, exitCode);
  }
  m_services.log.LogPrintf(L"Remove folder '%s'\n", settings.m_bRemoveFolder ? L"Yes" : L"No");
  if (settings.m_bRemoveFolder) {
    workspace.RemoveWorkspace(context.m_listResources, inUseWait, {m_services.process, kMaxRemovalMilliseconds});
  }
  return result;
}

}  // namespace varnox::app
