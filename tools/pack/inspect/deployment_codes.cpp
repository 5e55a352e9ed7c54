/*
 * Keeps the one table that pairs the installer's exit codes with a meaning and with the words
 * winget and Intune use for them.
 */
#include "tools/pack/inspect/deployment_codes.h"

#include "platform/result_codes.h"

namespace varnox::pack {

// A row holds the code, its meaning, the winget response and the Intune type, in that order. The
// last two rows are successes that involve a restart, so their Intune type is not "failed". Plain
// success, 0, has no row.
const std::vector<DeploymentCode>& DeploymentCodes() {
  // Built once, at the first call, and const from then on, so callers may keep the reference and
  // share it between threads.
  static const std::vector<DeploymentCode> codes = {
      {kDotNetMissing, "no .NET Framework release the build accepts", "missingDependency", "failed"},
      {kMsiEngineTooOld, "Windows Installer engine older than 2.0", "missingDependency", "failed"},
      {kMediumFull, "not enough free disk space in the temporary folder", "diskFull", "failed"},
      {kInvalidParameter, "bad command line", "invalidParameter", "failed"},
      {kAbort, "the build's processor mode does not fit this machine", "systemNotSupported", "failed"},
      {kDllRedirection, "a .local redirection beside the installer", "blockedByPolicy", "failed"},
      {kNotAdministrator, "no administrator rights", "contactSupport", "failed"},
      {kNoSignature, "the installer's own signature was refused", "contactSupport", "failed"},
      {kCorruptFile, "a payload file in the installer is corrupt", "contactSupport", "failed"},
      {kFail, "the temporary folder or workspace cannot be used", "contactSupport", "failed"},
      {kInvalidArg, "the payload program could not be started", "contactSupport", "failed"},
      {1602, "the user cancelled the .NET Framework setup the installer carries", "cancelledByUser", "failed"},
      {5100, "the .NET Framework the installer carries cannot be installed on this machine", "systemNotSupported",
       "failed"},
      {3010, "success; a restart is needed (the payload's, or the .NET Framework setup's the installer ran)",
       "rebootRequiredToFinish", "softReboot"},
      {1641, "success; a restart was started", "rebootInitiated", "hardReboot"},
  };
  return codes;
}

}  // namespace varnox::pack
