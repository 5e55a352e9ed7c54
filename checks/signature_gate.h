// The signature gate: what a bad signature of the installer's own file does
// to the run. Unattended, it stops a run that is to start the payload (a
// broken certificate chain alone is passed over) and lets one that only
// extracts go on; interactive, it asks the user.
#pragma once

#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "log/diagnostic_log.h"
#include "platform/process_environment.h"
#include "platform/result_codes.h"
#include "platform/threading.h"
#include "platform/trust_provider.h"
#include "platform/user_interface.h"

namespace varnox::checks {

struct SignatureGateServices {
  const platform::IProcessEnvironment& process;
  platform::ITrustProvider& trust;
  platform::IUserInterface& ui;
  platform::IThreading& threading;
  // The window's texts, in the run's language.
  const cmdline::BuildConfiguration& config;
  // The log's: English whatever the run's language.
  const cmdline::BuildConfiguration& english;
  log::DiagnosticLog& log;
};

// kOk to go on, kNoSignature to stop, whatever the verdict was.
ResultCode SignatureGate(const SignatureGateServices& services, const cmdline::RunSettings& settings);

}  // namespace varnox::checks
