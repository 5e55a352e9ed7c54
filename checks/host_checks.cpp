/*
 * Turns facts about the machine into go on or stop. A system query that fails counts as a stop and
 * leaves the system's code in the log, so the caller gets the same false as for an unmet
 * requirement and the log tells the two apart. The functions share no state and need no order
 * among themselves.
 */
#include "checks/host_checks.h"

#include "res/string_table.h"
#include "toolkit/decimal.h"
#include "toolkit/path.h"

namespace varnox::checks {

namespace {
constexpr std::int32_t kLowestMsiMajorVersion = 2;
}

// A missing entry loads as the empty string, which differs from "0", so a build without the entry
// still asks for the check.
bool IsAdminCheckRequired(const cmdline::BuildConfiguration& config) { return config.Load(IDS_ADMIN_REQUIRED) != L"0"; }

bool IsUserAdministrator(const platform::IMachineFacts& machine, log::DiagnosticLog& log) {
  const platform::SystemResult<bool> member = machine.IsAdministratorsMember();
  if (!member) {
    log.LogText(L"Failed to check membership of the Administrators group\n");
    log.LogSystemError(member.error());
    return false;
  }
  return *member;
}

bool CheckMsiEngine(const platform::IMachineFacts& machine, log::DiagnosticLog& log) {
  const platform::SystemResult<std::wstring> folder = machine.SystemFolder();
  if (!folder) {
    log.LogText(L"Failed to find the system folder\n");
    log.LogSystemError(folder.error());
    return false;
  }
  // The name is joined without a separator, so this relies on the folder ending in a backslash.
  const std::wstring msi = *folder + L"MSI.DLL";
  const platform::SystemResult<platform::FileVersion> version = machine.GetFileVersion(msi);
  if (!version) {
    log.LogPrintf(L"Failed to read the version of '%s'\n", msi);
    log.LogSystemError(version.error());
    return false;
  }
  return version->major >= kLowestMsiMajorVersion;
}

bool CheckFreeDiskSpace(const DiskCheckServices& services, const std::wstring& tempFolder, DiskSpaceFigures& figures) {
  log::DiagnosticLog& log = services.log;
  log.LogText(L"Free Disk Space\n");
  // Both figures are set before the first return, so after a failed query the message still has
  // the required amount and a free amount of 0.
  figures.m_nFreeDiskMB = 0;
  figures.m_nRequiredDiskMB = toolkit::ParseDecimal(services.config.Load(IDS_REQUIRED_DISK_MB));

  const std::optional<toolkit::PathParts> parts = toolkit::SplitPath(tempFolder);
  if (!parts) {
    log.LogPrintf(L"Failed to parse directory for free disk space check. %s\n", tempFolder);
    return false;
  }
  // A share has no drive letter: its root is what holds the workspace.
  std::wstring drive = parts->drive;
  // When no share root can be derived either, the drive stays empty and the query below is still
  // made with it.
  if (drive.empty()) drive = toolkit::ShareRoot(tempFolder).value_or(drive);
  figures.m_strDiskDrive = drive;
  log.LogPrintf(L"Free Disk Space: Checking at least %I64d MB free on drive '%s' for temp directory '%s'\n",
                figures.m_nRequiredDiskMB, drive, tempFolder);

  const platform::SystemResult<std::uint64_t> freeBytes = services.machine.FreeBytesForCaller(drive);
  if (!freeBytes) {
    log.LogText(L"Failed to check free disk space.\n");
    log.LogSystemError(freeBytes.error());
    return false;
  }
  // The shift divides by 1,048,576 and rounds down: 104,857,599 free bytes, one short of 100 MB,
  // count as 99. The comparison is strict, so 100 MB free does not meet a requirement of 100.
  figures.m_nFreeDiskMB = static_cast<std::int64_t>(*freeBytes >> 20);
  if (figures.m_nFreeDiskMB > figures.m_nRequiredDiskMB) {
    log.LogText(L"Free disk space requirement passed.\n");
    return true;
  }
  log.LogPrintf(L"Insufficient disk space: %I64d MB required but only %I64d MB free.\n", figures.m_nRequiredDiskMB,
                figures.m_nFreeDiskMB);
  return false;
}

}  // namespace varnox::checks
