/*
 * Carries out the install: it settles on a usable temporary folder, extracts the payload, runs the
 * program and cleans up. Run reads its settings from the application object and writes the folder,
 * the resource list and the prompt count back to it.
 */
#include "app/installer_worker.h"

#include "app/application.h"

namespace varnox::app {

ResultCode InstallerWork::PromptForTempFolder(CVarnoxInstallerApp& app, std::wstring& folder) {
  if (app.m_bSilent) {
    app.log().LogText(L"Not Prompting the user as silent installation\n");
    return kFail;
  }
  const std::wstring caption = app.config().ProductName();
  ++app.m_nModalCount;  // the GUI thread hides the splash meanwhile
  const std::optional<std::wstring> entered = services_.ui.PromptForTempFolder(caption, folder);
  --app.m_nModalCount;
  // Without an answer, folder keeps its old value.
  if (!entered) return kFail;
  folder = *entered;
  return kOk;
}

ResultCode InstallerWork::Run(CVarnoxInstallerApp& app, std::int32_t& exitCode) {
  DiagnosticLog& log = app.log();
  payload::Workspace& workspace = services_.workspace;
  if (workspace.ProbeTempFolder(app.m_strTempFolder) != kOk) {
    // Nothing has been extracted yet: returning here needs no clean-up.
    const ResultCode prompted = PromptForTempFolder(app, app.m_strTempFolder);
    if (prompted != kOk) return prompted;
    // The entered folder is probed too, and a second failure ends the run without another prompt.
    const ResultCode probed = workspace.ProbeTempFolder(app.m_strTempFolder);
    if (probed != kOk) return probed;
  }
  if (app.m_bZeroGuid) workspace.SetZeroGuid();

  services_.extractor.ExtractEmbeddedInfo(services_.process.ModulePath());
  std::wstring program;
  ResultCode result =
      services_.extractor.EnumerateResources(services_.resources.Module(), app.m_listResources, program);

  // When the program is not run, exitCode stays as the caller set it.
  if (app.m_bRun && result == kOk) {
    result = launch::RunProgram({services_.launcher, services_.wow64, services_.files, workspace, app.config(), log,
                                 *app.m_hPayloadShown},
                                program, app.m_strCommandLine, exitCode);
  }
  log.LogPrintf(L"Remove folder '%s'\n", app.m_bRemoveFolder ? L"Yes" : L"No");
  // Clean-up also follows a failed extraction or launch, and result still carries that failure.
  if (app.m_bRemoveFolder) workspace.RemoveWorkspace(app.m_listResources);
  return result;
}

}  // namespace varnox::app
