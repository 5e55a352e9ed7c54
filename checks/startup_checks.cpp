/*
 * Ties the start-up checks to one set of services, handing each check just the ones it uses. Apart
 * from the DLL redirection test, which is done here, the methods forward to free functions. The
 * object keeps references, so the services must outlive it; no result is stored between calls, and
 * the order of the checks is the caller's to choose.
 */
#include "checks/startup_checks.h"

#include "checks/dotnet_detection.h"
#include "checks/host_checks.h"
#include "checks/signature_gate.h"
#include "checks/signature_verification.h"

namespace varnox::checks {

bool StartupChecks::IsDllRedirected() {
  const std::wstring modulePath = services_.process.ModulePath();
  if (modulePath.empty()) {
    // Without it, ".local" would be looked for in the current folder.
    services_.log.LogText(L"The installer's own path cannot be read: DLL redirection not checked\n");
    return false;
  }
  // The suffix follows the full file name: "setup.exe" is tested as "setup.exe.local".
  const std::wstring redirection = modulePath + L".local";
  if (!services_.files.Exists(redirection)) return false;
  services_.log.LogPrintf(L"DLL redirection '%s' found beside the installer: refusing to run\n", redirection);
  return true;
}

ResultCode StartupChecks::SignatureGate(const cmdline::RunSettings& settings) {
  // The qualifier is needed because the member of the same name would hide the free function. The
  // braced values must keep the order of the struct's fields.
  return checks::SignatureGate({services_.process, services_.trust, services_.ui, services_.threading,
                                services_.config, services_.log},
                               settings);
}

void StartupChecks::LogSignerDetails() {
  checks::LogSignerDetails(services_.trust, services_.log, services_.process.ModulePath());
}

bool StartupChecks::IsAdminCheckRequired() { return checks::IsAdminCheckRequired(services_.config); }

bool StartupChecks::IsUserAdministrator() { return checks::IsUserAdministrator(services_.machine, services_.log); }

bool StartupChecks::CheckDotNet(DotNetRequirement& requirement) {
  return checks::CheckDotNet({services_.config, services_.registry, services_.log}, requirement);
}

bool StartupChecks::CheckMsiEngine() { return checks::CheckMsiEngine(services_.machine, services_.log); }

bool StartupChecks::CheckFreeDiskSpace(const std::wstring& tempFolder, DiskSpaceFigures& figures) {
  return checks::CheckFreeDiskSpace({services_.config, services_.machine, services_.log}, tempFolder, figures);
}

}  // namespace varnox::checks
