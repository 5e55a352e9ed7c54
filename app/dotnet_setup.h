// The .NET Framework setup an installer may carry (payload/redistributable.h):
// run when the .NET check fails, after asking in an interactive run, from a
// workspace of its own, once its signature holds; its exit code decides how
// the run goes on. An installer without one finds nothing here and ends as
// it always has, without a line more in its log.
#pragma once

#include <cstdint>
#include <functional>

#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "log/diagnostic_log.h"
#include "platform/process_environment.h"
#include "platform/process_launcher.h"
#include "platform/resource_source.h"
#include "platform/result_codes.h"
#include "platform/threading.h"
#include "platform/trust_provider.h"
#include "platform/user_interface.h"
#include "platform/workspace_services.h"

namespace varnox::app {

// The codes the framework's setup ends with that the run tells apart, and
// those the run itself then ends with.
inline constexpr std::uint32_t kSetupRestartRequired = 3010;   // ERROR_SUCCESS_REBOOT_REQUIRED
inline constexpr std::uint32_t kSetupRestartInitiated = 1641;  // ERROR_SUCCESS_REBOOT_INITIATED
inline constexpr std::uint32_t kSetupUserCancelled = 1602;     // ERROR_INSTALL_USEREXIT
inline constexpr std::uint32_t kSetupNotApplicable = 5100;     // the machine does not meet its requirements
inline constexpr ResultCode kRestartRequired = 3010;
inline constexpr ResultCode kUserCancelled = 1602;
inline constexpr ResultCode kDotNetNotApplicable = 5100;

// How the run goes on after the check found no accepted framework.
struct DotNetSetupOutcome {
  // kOk: the check passes now, the run goes on; else the code it ends with.
  ResultCode code = kDotNetMissing;
  // The framework is in place but finishes at the next restart: the run
  // ends with 3010 when the payload's code is 0.
  bool restartNeeded = false;
  // The run's end shows no message of its own for |code|: the user said No,
  // cancelled the setup, or was told already.
  bool told = false;
};

class IDotNetSetup {
 public:
  virtual ~IDotNetSetup() = default;
  // |checkAgain| runs the .NET check once more (filling the requirement).
  virtual DotNetSetupOutcome InstallMissingFramework(const cmdline::RunSettings& settings,
                                                     const std::function<bool()>& checkAgain) = 0;
  // At the end of a run whose payload succeeded after a setup that needs a
  // restart: tells the user (interactive runs) and logs it.
  virtual void TellRestartToFinish(const cmdline::RunSettings& settings) = 0;
};

struct DotNetSetupServices {
  const platform::IResourceSource& resources;
  platform::IWorkspaceServices& files;
  platform::IProcessLauncher& launcher;
  platform::ITrustProvider& trust;
  platform::IUserInterface& ui;
  platform::IThreading& threading;
  const platform::IProcessEnvironment& clock;  // for the workspace's removal time limit
  const cmdline::BuildConfiguration& config;   // the run's language
  const cmdline::BuildConfiguration& english;  // the log's
  log::DiagnosticLog& log;
};

class DotNetSetup final : public IDotNetSetup {
 public:
  explicit DotNetSetup(const DotNetSetupServices& services) : m_services(services) {}
  DotNetSetupOutcome InstallMissingFramework(const cmdline::RunSettings& settings,
                                             const std::function<bool()>& checkAgain) override;
  void TellRestartToFinish(const cmdline::RunSettings& settings) override;

 private:
  // Writes the setup into a workspace of its own, verifies and runs it, and
  // removes the workspace; the setup's exit code, or nothing when it did
  // not run.
  std::optional<std::uint32_t> RunSetup(const cmdline::RunSettings& settings, std::span<const std::uint8_t> bytes);
  // Logs |id|'s English text and, in an interactive run, shows it.
  void Tell(const cmdline::RunSettings& settings, std::uint32_t id, bool releaseFirst);

  DotNetSetupServices m_services;
  std::wstring m_strRelease;  // the release's name ("4.8"), once the setup is found
};

}  // namespace varnox::app
