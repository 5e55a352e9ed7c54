#include "checks/startup_checks.h"

#include "checks/dotnet_detection.h"
#include "checks/host_checks.h"
#include "checks/signature_gate.h"
#include "checks/signature_verification.h"

namespace varnox::checks {

bool StartupChecks::IsDllRedirected() {
  const std::wstring modulePath = m_services.process.ModulePath();
  if (modulePath.empty()) {
    // Without it, ".local" would be looked for in the current folder.
    m_services.log.LogText(L"The installer's own path cannot be read: DLL redirection not checked\n");
    return false;
  }
  const std::wstring redirection = modulePath + L".local";
  if (!m_services.files.Exists(redirection)) return false;
  m_services.log.LogPrintf(L"DLL redirection '%s' found beside the installer: refusing to run\n", redirection);
  return true;
}

ResultCode StartupChecks::SignatureGate(const cmdline::RunSettings& settings) {
  return checks::SignatureGate({m_services.process, m_services.trust, m_services.ui, m_services.threading,
                                m_services.config, m_services.english, m_services.log},
                               settings);
}

void StartupChecks::LogSignerDetails() {
  checks::LogSignerDetails(m_services.trust, m_services.log, m_services.process.ModulePath());
}

bool StartupChecks::IsAdminCheckRequired() { return checks::IsAdminCheckRequired(m_services.config); }

bool StartupChecks::IsUserAdministrator() { return checks::IsUserAdministrator(m_services.machine, m_services.log); }

bool StartupChecks::CheckDotNet(DotNetRequirement& requirement) {
  return checks::CheckDotNet({m_services.config, m_services.registry, m_services.log}, requirement);
}

bool StartupChecks::CheckMsiEngine() { return checks::CheckMsiEngine(m_services.machine, m_services.log); }

bool StartupChecks::CheckFreeDiskSpace(const std::wstring& tempFolder, DiskSpaceFigures& figures) {
  return checks::CheckFreeDiskSpace({m_services.config, m_services.machine, m_services.log}, tempFolder, figures);
}

}  // namespace varnox::checks
