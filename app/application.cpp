#include "app/application.h"

#include "app/message_pump_wait.h"
#include "cmdline/argument_vector.h"

namespace varnox::app {

CVarnoxInstallerApp::CVarnoxInstallerApp(const AppServices& services)
    : services_(services), config_(services.strings) {}

ResultCode CVarnoxInstallerApp::ResolveSettings() {
  const std::wstring commandLine = services_.process.CommandLine();
  m_strRawCommandLine = cmdline::CommandLineTail(commandLine);
  return cmdline::ResolveSettings(cmdline::SplitCommandLine(commandLine), *this, m_bHelp,
                                  {services_.files, services_.codec, services_.log});
}

bool CVarnoxInstallerApp::InitInstance() {
  EndStage(RunStartupStages());
  return false;
}

ResultCode CVarnoxInstallerApp::RunStartupStages() {
  m_nModalCount = 0;
  services_.process.InitCommonControls();
  m_guiThreadCom = services_.process.InitCom();

  ResultCode code = ResolveSettings();
  if (code != kOk) return code;

  services_.log.LogPrintf(L"Started %ld\n", services_.process.TickCount());

  code = services_.checks.SignatureGate(*this);
  if (code != kOk) return code;
  services_.checks.LogSignerDetails();

  if (services_.checks.IsAdminCheckRequired() && !services_.checks.IsUserAdministrator()) return kNotAdministrator;
  if (!services_.checks.CheckDotNet(*this)) return kDotNetMissing;
  if (!services_.checks.CheckMsiEngine()) return kMsiEngineTooOld;
  if (!services_.checks.CheckFreeDiskSpace(m_strTempFolder, *this)) return kMediumFull;

  return StartWorkerAndWait();
}

ResultCode CVarnoxInstallerApp::StartWorkerAndWait() {
  ResultCode error = kOk;
  m_hWorkerDone = services_.threading.CreateManualResetEvent(error);
  if (!m_hWorkerDone) return error;
  m_hPayloadShown = services_.threading.CreateManualResetEvent(error);
  if (!m_hPayloadShown) return error;

  // Read before the worker exists: its own resolve rewrites the settings.
  const bool showSplash = !m_bSilent;
  error = services_.threading.StartWorker([this] { InstallerThreadProc(); });
  if (error != kOk) return error;

  std::unique_ptr<platform::ISplashScreen> splash = services_.ui.CreateSplashScreen();
  if (splash && showSplash && m_nModalCount.load() == 0) splash->Show();

  WaitWithMessagePump(services_.threading, *m_hPayloadShown, *m_hWorkerDone, m_nModalCount, splash);
  splash.reset();
  return m_nWorkerResult;
}

void CVarnoxInstallerApp::EndStage(ResultCode code) {
  if (code != kOk && code != kHelpRequested && m_nWorkerResult == kOk) m_nStartupResult = code;
  if (m_bHelp) services_.shell.OpenAddress(config_.HelpPageAddress());
  if (code < 0 || code == kMsiEngineTooOld || m_nExitCode < 0) services_.reporter.ReportFailure(*this, code);
}

int CVarnoxInstallerApp::ExitInstance() {
  if (m_nWorkerResult != kOk) {
    m_nExitCode = m_nWorkerResult;
  } else if (m_nStartupResult != kOk) {
    m_nExitCode = m_nStartupResult;
  }
  services_.log.LogPrintf(L"Ended %ld\n", services_.process.TickCount());
  services_.log.CloseLogFile();
  return m_nExitCode;
}

void CVarnoxInstallerApp::InstallerThreadProc() {
  {
    const std::unique_ptr<platform::IComScope> com = services_.process.InitCom();
    m_nWorkerResult = RunEmbeddedResource(m_nExitCode);
  }
  // The result is in place before the GUI thread can see the event.
  m_hWorkerDone->Set();
}

ResultCode CVarnoxInstallerApp::RunEmbeddedResource(std::int32_t& exitCode) {
  services_.log.LogText(L"Run Embedded Resources \n");
  exitCode = 0;
  const ResultCode status = ResolveSettings();
  if (status != kOk) {
    services_.log.LogText(L"Failed to parse parameters\n");
    return status;
  }
  return services_.payload.Run(*this, exitCode);
}

}  // namespace varnox::app
