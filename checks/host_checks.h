// The host checks: administrator rights, the Windows Installer engine, free
// disk space in the temporary folder. Each answers go on (true) or stop.
#pragma once

#include <string>

#include "checks/requirements.h"
#include "cmdline/build_configuration.h"
#include "log/diagnostic_log.h"
#include "platform/machine_facts.h"

namespace varnox::checks {

// False only when entry 145 is exactly "0".
bool IsAdminCheckRequired(const cmdline::BuildConfiguration& config);

// True when the caller's token holds the local Administrators group; a
// failed query answers false, with the system's code in the log.
bool IsUserAdministrator(const platform::IMachineFacts& machine, log::DiagnosticLog& log);

// True when MSI.DLL in the system folder has a major version of 2 or more.
// Logs only what it could not find out, with the system's code.
bool CheckMsiEngine(const platform::IMachineFacts& machine, log::DiagnosticLog& log);

struct DiskCheckServices {
  const cmdline::BuildConfiguration& config;
  const platform::IMachineFacts& machine;
  log::DiagnosticLog& log;
};

// True when more whole megabytes are free on the volume of |tempFolder| than
// entry 103 requires. Fills |figures| for the message, logs every step. A
// folder on a share is measured at the share's root, which also stands as
// its drive in the log and the message.
bool CheckFreeDiskSpace(const DiskCheckServices& services, const std::wstring& tempFolder, DiskSpaceFigures& figures);

}  // namespace varnox::checks
