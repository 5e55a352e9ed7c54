// CVarnoxInstallerApp: the one application object. Its InitInstance runs the
// whole installer as a fixed sequence of stages on the GUI thread and always
// declines the message loop; ExitInstance's result is the process exit code.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/diagnostic_log.h"
#include "app/installer_work.h"
#include "app/startup_checks.h"
#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "payload/catalogue.h"
#include "platform/file_system.h"
#include "platform/process_environment.h"
#include "platform/result_codes.h"
#include "platform/shell.h"
#include "platform/string_resources.h"
#include "platform/text_codec.h"
#include "platform/threading.h"
#include "platform/user_interface.h"
#include "toolkit/win_app.h"

namespace varnox::app {

struct AppServices {
  platform::IProcessEnvironment& process;
  platform::IFileSystem& files;
  const platform::ITextCodec& codec;
  const platform::IStringResources& strings;
  platform::IThreading& threading;
  platform::IShell& shell;
  platform::IUserInterface& ui;
  DiagnosticLog& log;
  IStartupChecks& checks;
  IPayloadWork& payload;
  IFailureReporter& reporter;
};

class CVarnoxInstallerApp : public toolkit::CWinApp,
                            public cmdline::RunSettings,
                            public DotNetRequirement,
                            public DiskSpaceFigures {
 public:
  explicit CVarnoxInstallerApp(const AppServices& services);

  bool InitInstance() override;
  int ExitInstance() override;

  // Resolves the run settings from the process's command line.
  ResultCode ResolveSettings();
  // The worker thread's body: resolves the settings again, does the payload
  // work, stores the result and sets m_hWorkerDone.
  void InstallerThreadProc();
  ResultCode RunEmbeddedResource(std::int32_t& exitCode);

  const cmdline::BuildConfiguration& config() const { return config_; }
  DiagnosticLog& log() const { return services_.log; }

  std::int32_t m_nWorkerResult = 0;
  std::int32_t m_nExitCode = 0;
  std::atomic<std::int32_t> m_nModalCount{0};
  std::unique_ptr<platform::IEvent> m_hWorkerDone;
  std::unique_ptr<platform::IEvent> m_hPayloadShown;
  payload::ResourceList m_listResources;
  bool m_bHelp = false;
  // The code of a stage that failed before the worker started (help is not
  // a failure); it becomes the exit code, so that scripts see the failure.
  ResultCode m_nStartupResult = kOk;
  // Everything after the program path, as the system delivered it.
  std::wstring m_strRawCommandLine;

 private:
  ResultCode RunStartupStages();
  ResultCode StartWorkerAndWait();
  void EndStage(ResultCode code);

  AppServices services_;
  cmdline::BuildConfiguration config_;
  // COM stays initialised on the GUI thread for the life of the process.
  std::unique_ptr<platform::IComScope> m_guiThreadCom;
};

}  // namespace varnox::app
