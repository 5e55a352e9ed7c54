#include "app/application.h"

#include "app/message_pump_wait.h"
#include "cmdline/argument_vector.h"
#include "res/string_table.h"
#include "ui/language_look.h"

namespace varnox::app {

CVarnoxInstallerApp::CVarnoxInstallerApp(const AppServices& services)
    : m_services(services), m_config(services.texts) {}

ResultCode CVarnoxInstallerApp::ResolveSettings(cmdline::RunSettings& settings, bool& helpRequested) const {
  return cmdline::ResolveSettings(cmdline::SplitCommandLine(m_services.process.CommandLine()), settings,
                                  helpRequested, {m_services.files, m_services.log});
}

// A stop at any stage still passes through EndStage, so help and failure reports are handled in
// one place.
void CVarnoxInstallerApp::InitInstance() { EndStage(RunStartupStages()); }

void CVarnoxInstallerApp::ChooseTextLanguage() {
  const std::uint16_t language = report::ChooseTextLanguage(m_services.process.UserUiLanguage(), m_services.texts,
                                                            m_config.Load(IDS_DEFAULT_LANGUAGE));
  m_services.texts.Use(language);
  // The windows' numbers in the user's own notation; the log keeps its point.
  toolkit::FormatStyle style;
  if (const std::wstring separator = m_services.process.UserDecimalSeparator(); !separator.empty()) {
    style.decimalSeparator = separator;
  }
  style.rightToLeft = ui::IsRightToLeft(language);
  m_services.texts.UseStyle(std::move(style));
  m_services.ui.UseLanguage(language);
}

ResultCode CVarnoxInstallerApp::RunStartupStages() {
  // Before anything can show a window: a bad command line already does.
  ChooseTextLanguage();
  m_worker.m_nModalCount = 0;
  m_services.process.InitCommonControls();
  m_guiThreadCom = m_services.process.InitCom();

  m_strRawCommandLine = cmdline::CommandLineTail(m_services.process.CommandLine());
  ResultCode code = ResolveSettings(m_settings, m_bHelp);
  if (code != kOk) return code;

  m_services.log.LogPrintf(L"Started %ld\n", m_services.process.TickCount());

  checks::IStartupChecks& checks = m_services.checks;
  // The installer runs elevated: DLLs redirected from beside it would run so.
  if (checks.IsDllRedirected()) return kDllRedirection;
  code = checks.SignatureGate(m_settings);
  if (code != kOk) return code;
  checks.LogSignerDetails();

  if (checks.IsAdminCheckRequired() && !checks.IsUserAdministrator()) return kNotAdministrator;
  if (!checks.CheckDotNet(m_dotNet)) {
    // The framework's setup, when the installer carries one, may put it in place.
    const DotNetSetupOutcome setup = m_services.dotnetSetup.InstallMissingFramework(
        m_settings, [this, &checks] { return checks.CheckDotNet(m_dotNet); });
    m_bRestartNeeded = setup.restartNeeded;
    m_bFailureTold = setup.told;
    if (setup.code != kOk) return setup.code;
  }
  if (!checks.CheckMsiEngine()) return kMsiEngineTooOld;
  if (!checks.CheckFreeDiskSpace(m_settings.m_strTempFolder, m_disk)) return kMediumFull;

  return StartWorkerAndWait();
}

ResultCode CVarnoxInstallerApp::StartWorkerAndWait() {
  auto workerDone = m_services.threading.CreateManualResetEvent();
  if (!workerDone) return ResultFromWin32(workerDone.error());
  m_hWorkerDone = std::move(*workerDone);
  auto payloadShown = m_services.threading.CreateManualResetEvent();
  if (!payloadShown) return ResultFromWin32(payloadShown.error());
  m_worker.m_hPayloadShown = std::move(*payloadShown);

  const platform::SystemStatus started = m_services.threading.StartWorker([this] { InstallerThreadProc(); });
  if (!started) return ResultFromWin32(started.error());

  std::unique_ptr<platform::ISplashScreen> splash = m_services.ui.CreateSplashScreen(m_worker.m_progress);
  if (splash && !m_settings.m_bSilent && m_worker.m_nModalCount.load() == 0) splash->Show();

  WaitWithMessagePump(m_services.threading, *m_worker.m_hPayloadShown, *m_hWorkerDone, m_worker.m_nModalCount, splash);
  splash.reset();
  return m_nWorkerResult;
}

void CVarnoxInstallerApp::EndStage(ResultCode code) {
  if (code != kOk && code != kHelpRequested && m_nWorkerResult == kOk) m_nStartupResult = code;
  // A build may have no help page: then there is nothing to open.
  if (m_bHelp) {
    const std::wstring address = m_config.HelpPageAddress();
    if (!address.empty()) m_services.shell.OpenAddress(address);
  }
  if (!m_bFailureTold && (code < 0 || code == kMsiEngineTooOld || m_nExitCode < 0)) {
    m_services.reporter.ReportFailure({m_settings, m_strRawCommandLine, m_dotNet, m_disk, m_nExitCode}, code);
  }
  // Installed, but the framework put in place first finishes at a restart.
  if (m_bRestartNeeded && code == kOk && m_nExitCode == 0) {
    m_services.dotnetSetup.TellRestartToFinish(m_settings);
    m_nExitCode = kRestartRequired;
  }
}

int CVarnoxInstallerApp::ExitInstance() {
  // The worker's failure wins over a start-up failure, and either replaces the payload's code;
  // with both at kOk, a payload code of 5 is returned as 5.
  if (m_nWorkerResult != kOk) {
    m_nExitCode = m_nWorkerResult;
  } else if (m_nStartupResult != kOk) {
    m_nExitCode = m_nStartupResult;
  }
  m_services.log.LogPrintf(L"Ended %ld\n", m_services.process.TickCount());
  m_services.log.CloseLogFile();
  return m_nExitCode;
}

void CVarnoxInstallerApp::InstallerThreadProc() {
  {
    // COM is initialised per thread, so the worker needs its own scope; the inner block ends it
    // before the event lets the GUI thread go on.
    const std::unique_ptr<platform::IComScope> com = m_services.process.InitCom();
    m_nWorkerResult = RunEmbeddedResource(m_nExitCode);
  }
  // The result is in place before the GUI thread can see the event.
  m_hWorkerDone->Set();
}

ResultCode CVarnoxInstallerApp::RunEmbeddedResource(std::int32_t& exitCode) {
  m_services.log.LogText(L"Run Embedded Resources \n");
  exitCode = 0;
  cmdline::RunSettings settings;
  bool helpRequested = false;
  const ResultCode status = ResolveSettings(settings, helpRequested);
  if (status != kOk) {
    m_services.log.LogText(L"Failed to parse parameters\n");
    return status;
  }
  return m_services.work.Run(settings, m_worker, exitCode);
}

}  // namespace varnox::app
