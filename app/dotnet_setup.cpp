#include "app/dotnet_setup.h"

#include "app/workspace_limits.h"

#include <memory>
#include <string>

#include "checks/dotnet_detection.h"
#include "cmdline/argument_vector.h"
#include "payload/redistributable.h"
#include "payload/workspace.h"
#include "res/dotnet_redistributables.h"
#include "res/string_table.h"
#include "toolkit/format.h"
#include "toolkit/retry_budget.h"

namespace varnox::app {

namespace {

constexpr wchar_t kSetupFileName[] = L"dotnet-redist.exe";

std::wstring ReleaseName(std::uint32_t release) {
  const res::DotNetRedistributable* known = res::RedistributableOfRelease(release);
  const std::string name = known ? known->name : "release " + std::to_string(release);
  return std::wstring(name.begin(), name.end());
}

}  // namespace

DotNetSetupOutcome DotNetSetup::InstallMissingFramework(const cmdline::RunSettings& settings,
                                                       const std::function<bool()>& checkAgain) {
  const platform::IResourceSource& resources = m_services.resources;
  log::DiagnosticLog& log = m_services.log;
  const platform::ResourceBytes record =
      resources.Load(resources.Module(), payload::kRedistributableReleaseId, payload::kRedistributableType);
  // Without a setup of its own, the run ends as it always has.
  if (record.step != platform::ResourceStep::kOk) return {};
  const platform::ResourceBytes setup =
      resources.Load(resources.Module(), payload::kRedistributableFileId, payload::kRedistributableType);
  if (record.bytes.size() != payload::kRedistributableReleaseBytes || setup.step != platform::ResourceStep::kOk) {
    log.LogText(L"The .NET Framework setup carried is incomplete: not run\n");
    return {};
  }
  std::uint32_t release = 0;
  for (std::size_t at = record.bytes.size(); at-- > 0;) release = release << 8 | record.bytes[at];
  m_strRelease = ReleaseName(release);
  if (!res::RedistributableSatisfies(checks::ReadDotNetRows(m_services.config), release)) {
    log.LogPrintf(L".NET Framework %s (release %lu) carried does not satisfy the requirement: not run\n", m_strRelease,
                  release);
    return {};
  }

  const cmdline::BuildConfiguration& config = m_services.config;
  if (settings.m_bSilent) {
    log.LogPrintf(L"Installing .NET Framework %s (release %lu) without asking: unattended run\n", m_strRelease, release);
  } else {
    log.LogPrintf(L"Asking to install .NET Framework %s (release %lu)\n", m_strRelease, release);
    const std::wstring megabytes = toolkit::Format(L"%.1f", static_cast<double>(setup.bytes.size()) / (1 << 20));
    const std::wstring question = toolkit::Format(config.Load(IDS_MSG_DOTNET_INSTALL_QUESTION), m_strRelease);
    const std::wstring details =
        toolkit::Format(config.Load(IDS_MSG_DOTNET_INSTALL_DETAILS), config.ProductName(), m_strRelease, megabytes);
    const bool yes = m_services.ui.AskYesNo(question, details);
    // Closing the question's window may have posted a quit message meant
    // for it; the run itself must not see one.
    m_services.threading.DrainMessages();
    if (!yes) {
      log.LogText(L"The user declined the .NET Framework setup\n");
      return {kDotNetMissing, false, true};
    }
  }

  const std::optional<std::uint32_t> exitCode = RunSetup(settings, setup.bytes);
  if (!exitCode) return {};
  log.LogPrintf(L".NET Framework setup exit code %lu\n", *exitCode);
  switch (*exitCode) {
    case 0:
      if (checkAgain()) return {kOk};
      log.LogText(L"The .NET Framework setup reported success, but no accepted release is installed\n");
      return {};
    case kSetupRestartRequired:
    case kSetupRestartInitiated:
      if (checkAgain()) {
        log.LogText(L"The .NET Framework setup needs a restart to finish: going on\n");
        return {kOk, true};
      }
      log.LogText(L"The .NET Framework works only after a restart: restart and start setup again\n");
      Tell(settings, IDS_MSG_DOTNET_RESTART_AND_RETRY, true);
      return {kRestartRequired, false, true};
    case kSetupUserCancelled:
      log.LogText(L"The .NET Framework setup was cancelled\n");
      return {kUserCancelled, false, true};
    case kSetupNotApplicable:
      log.LogText(L"The .NET Framework setup cannot install on this computer\n");
      Tell(settings, IDS_MSG_DOTNET_NOT_APPLICABLE, true);
      return {kDotNetNotApplicable, false, true};
    default:
      log.LogPrintf(L"The .NET Framework setup failed with exit code %lu\n", *exitCode);
      return {};
  }
}

std::optional<std::uint32_t> DotNetSetup::RunSetup(const cmdline::RunSettings& settings,
                                                  std::span<const std::uint8_t> bytes) {
  log::DiagnosticLog& log = m_services.log;
  // A workspace of its own, named, secured and removed as the payload's is.
  payload::Workspace workspace(m_services.files, log);
  payload::ResourceList catalogue;
  toolkit::RetryBudget inUseWait(kInUseWaitMilliseconds);
  if (workspace.ProbeTempFolder(settings.m_strTempFolder) != kOk) return std::nullopt;
  const std::wstring folder = workspace.GetWorkspaceFolder();
  if (folder.empty()) return std::nullopt;
  auto removeWorkspace = [&] {
    log.LogText(L"Remove the .NET Framework setup's folder\n");
    workspace.RemoveWorkspace(catalogue, inUseWait, {m_services.clock, kMaxRemovalMilliseconds});
  };

  auto record = std::make_unique<payload::CResource>();
  record->m_strFileName = kSetupFileName;
  record->m_strTargetPath = folder + L"\\" + kSetupFileName;
  const std::wstring path = record->m_strTargetPath;
  catalogue.push_front(std::move(record));
  auto file = m_services.files.CreateOutputFile(path);
  const bool written =
      file && (*file)->Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  file = platform::SystemError{0};  // closed before it is verified and run
  if (!written) {
    log.LogPrintf(L"Failed to write the .NET Framework setup '%s'\n", path);
    removeWorkspace();
    return std::nullopt;
  }

  const platform::TrustVerdict verdict = m_services.trust.VerifyFile(path);
  if (verdict.result != 0) {
    log.LogPrintf(L"The .NET Framework setup's signature does not verify (%0x): not run\n", verdict.result);
    removeWorkspace();
    return std::nullopt;
  }

  // Its own switches for a chained install: no restart of its own, and the
  // product named as the package that chains it.
  const std::wstring commandLine = cmdline::ArgumentAsOne(path) + (settings.m_bSilent ? L" /q" : L" /passive") +
                                   L" /norestart /ChainingPackage " +
                                   cmdline::ArgumentAsOne(m_services.config.ProductName());
  log.LogPrintf(L"Running the .NET Framework setup: %s\n", commandLine);
  auto child = m_services.launcher.Start(commandLine);
  if (!child) {
    log.LogPrintf(L"Failed to start the .NET Framework setup: error %lu\n", child.error());
    removeWorkspace();
    return std::nullopt;
  }

  // It takes as long as it takes; the GUI thread answers its messages
  // meanwhile, waiting on the process itself: no thread of its own.
  platform::IChildProcess& process = **child;
  for (;;) {
    const platform::SystemResult<bool> ended = process.WaitForExitOrInput();
    if (!ended) {
      (void)process.WaitForExit();
      break;
    }
    if (*ended) break;
    m_services.threading.DrainMessages();
  }
  std::optional<std::uint32_t> exitCode;
  const auto code = (*child)->ExitCode();
  if (code) {
    exitCode = *code;
  } else {
    log.LogPrintf(L"The .NET Framework setup's exit code cannot be read: error %lu\n", code.error());
  }
  child = platform::SystemError{0};
  removeWorkspace();
  return exitCode;
}

void DotNetSetup::Tell(const cmdline::RunSettings& settings, std::uint32_t id, bool releaseFirst) {
  auto compose = [&](const cmdline::BuildConfiguration& texts) {
    return releaseFirst ? toolkit::Format(texts.Load(id), m_strRelease, texts.ProductName())
                        : toolkit::Format(texts.Load(id), texts.ProductName(), m_strRelease);
  };
  m_services.log.LogPrintf(L"%s\n", compose(m_services.english));
  if (!settings.m_bSilent) m_services.ui.ShowError(compose(m_services.config), L"");
}

void DotNetSetup::TellRestartToFinish(const cmdline::RunSettings& settings) {
  m_services.log.LogText(L"Restart needed to finish the .NET Framework setup: exit code 3010\n");
  Tell(settings, IDS_MSG_DOTNET_RESTART_TO_FINISH, false);
}

}  // namespace varnox::app
