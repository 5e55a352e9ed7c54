// The seams through which the application object reaches the parts of a run
// that live in other subsystems: the payload work on the worker thread and
// the failure report at the end.
#pragma once

#include <cstdint>

#include "cmdline/run_settings.h"
#include "platform/result_codes.h"

namespace varnox::app {

class CVarnoxInstallerApp;

// Everything the worker does once it has resolved the settings again:
// workspace, extraction, launch, clean-up. Stores the payload's exit code in
// |exitCode| and returns the worker's result.
class IPayloadWork {
 public:
  virtual ~IPayloadWork() = default;
  virtual ResultCode Run(CVarnoxInstallerApp& app, std::int32_t& exitCode) = 0;
};

// Tells the user (or, in an unattended run, only the log) why the run failed.
class IFailureReporter {
 public:
  virtual ~IFailureReporter() = default;
  virtual void ReportFailure(const CVarnoxInstallerApp& app, ResultCode code) = 0;
};

// Stands in until the message texts and their dialog exist: the exit code
// alone tells of the failure.
class NoFailureReport final : public IFailureReporter {
 public:
  void ReportFailure(const CVarnoxInstallerApp&, ResultCode) override {}
};

}  // namespace varnox::app
