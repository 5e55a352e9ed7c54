#include "app/installer_work.h"

#include "res/string_table.h"
#include "toolkit/format.h"

namespace varnox::app {

namespace {
// The longest a run waits, in all, for files another program holds: enough
// for the usual on-access scan of a new file, short enough that a file held
// for good never holds the run up for long.
constexpr std::uint32_t kInUseWaitMilliseconds = 10000;
}  // namespace

ResultCode InstallerWork::PromptForTempFolder(const cmdline::RunSettings& settings, WorkerContext& context,
                                              std::wstring& folder) {
  if (settings.m_bSilent) {
    services_.log.LogText(L"Not Prompting the user as silent installation\n");
    return kFail;
  }
  const std::wstring caption =
      toolkit::Format(services_.config.Load(IDS_UI_TEMP_FOLDER_CAPTION), services_.config.ProductName());
  ++context.m_nModalCount;
  const std::optional<std::wstring> entered = services_.ui.PromptForTempFolder(caption, folder);
  --context.m_nModalCount;
  if (!entered) return kFail;
  folder = *entered;
  return kOk;
}

ResultCode InstallerWork::Run(cmdline::RunSettings& settings, WorkerContext& context, std::int32_t& exitCode) {
  payload::Workspace& workspace = services_.workspace;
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
  services_.extractor.ExtractEmbeddedInfo(services_.process.ModulePath());
  std::wstring program;
  ResultCode result = services_.extractor.EnumerateResources(services_.resources.Module(), context.m_listResources,
                                                             program, context.m_progress);
  if (result == kOk) context.m_progress.Finish();

  if (settings.m_bRun && result == kOk) {
    result = launch::RunProgram({services_.launcher, services_.wow64, services_.files, workspace, services_.config,
                                 services_.log, *context.m_hPayloadShown, inUseWait},
                                program, settings.m_strCommandLine, exitCode);
  }
  services_.log.LogPrintf(L"Remove folder '%s'\n", settings.m_bRemoveFolder ? L"Yes" : L"No");
  if (settings.m_bRemoveFolder) workspace.RemoveWorkspace(context.m_listResources, inUseWait);
  return result;
}

}  // namespace varnox::app
