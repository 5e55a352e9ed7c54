// CVarnoxInstallerApp: the one application object. Its InitInstance runs the
// whole installer as a fixed sequence of stages on the GUI thread and always
// declines the message loop; ExitInstance's result is the process exit code.
//
// It owns what a run decides and finds out (the run settings, the check
// results, the worker's result and the payload's exit code) and hands each
// seam only the part it uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/dotnet_setup.h"
#include "app/installer_work.h"
#include "checks/requirements.h"
#include "checks/startup_checks.h"
#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "log/diagnostic_log.h"
#include "platform/file_system.h"
#include "platform/process_environment.h"
#include "platform/result_codes.h"
#include "platform/shell.h"
#include "platform/string_resources.h"
#include "platform/threading.h"
#include "platform/user_interface.h"
#include "toolkit/win_app.h"
#include "report/failure_report.h"
#include "report/text_language.h"

namespace varnox::app {

struct AppServices {
  platform::IProcessEnvironment& process;
  platform::IFileSystem& files;
  // The string table as the run reads it; its language is chosen here.
  report::TextsInLanguage& texts;
  platform::IThreading& threading;
  platform::IShell& shell;
  platform::IUserInterface& ui;
  log::DiagnosticLog& log;
  checks::IStartupChecks& checks;
  IInstallerWork& work;
  report::IFailureReporter& reporter;
  IDotNetSetup& dotnetSetup;
};

class CVarnoxInstallerApp final : public toolkit::CWinApp {
 public:
  explicit CVarnoxInstallerApp(const AppServices& services);

  // Runs the whole installer: the start-up stages, the worker and the end
  // stage, on the GUI thread.
  void InitInstance() override;
  int ExitInstance() override;

 private:
  // The language of every window and message of the run, once, from the
  // user's UI language and the packed ones.
  void ChooseTextLanguage();
  ResultCode RunStartupStages();
  // Resolves the run settings from the process's command line into
  // |settings| and |helpRequested|, opening the log at its path. Writes no
  // member, so that each thread resolves into a value of its own.
  ResultCode ResolveSettings(cmdline::RunSettings& settings, bool& helpRequested) const;
  ResultCode StartWorkerAndWait();
  // The worker thread's body: does the work, stores the result and sets
  // m_hWorkerDone.
  void InstallerThreadProc();
  // Resolves the settings again into the worker's own value, then runs the
  // installer work.
  ResultCode RunEmbeddedResource(std::int32_t& exitCode);
  void EndStage(ResultCode code);

  AppServices m_services;
  cmdline::BuildConfiguration m_config;
  // COM stays initialised on the GUI thread for the life of the process.
  std::unique_ptr<platform::IComScope> m_guiThreadCom;

  // Written by the worker, read by the GUI thread once m_hWorkerDone is set.
  std::int32_t m_nWorkerResult = 0;
  std::int32_t m_nExitCode = 0;
  std::unique_ptr<platform::IEvent> m_hWorkerDone;
  // Shared with the worker while it runs; see WorkerContext.
  WorkerContext m_worker;
  // The GUI thread's own: the worker resolves a copy of its own.
  cmdline::RunSettings m_settings;
  checks::DiskSpaceFigures m_disk;
  checks::DotNetRequirement m_dotNet;
  bool m_bHelp = false;
  // The .NET Framework setup the run ran needs a restart to finish.
  bool m_bRestartNeeded = false;
  // The run's end already told the user why it stopped (or needs not).
  bool m_bFailureTold = false;
  // The code of a stage that failed before the worker started (help is not
  // a failure); it becomes the exit code, so that scripts see the failure.
  ResultCode m_nStartupResult = kOk;
  // Everything after the program path, as the system delivered it.
  std::wstring m_strRawCommandLine;
};

}  // namespace varnox::app
