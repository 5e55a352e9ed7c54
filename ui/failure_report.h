// The end of a failed run: one message that says why, shown in the
// installer's own dialog or, in an unattended run, only logged.
#pragma once

#include <cstdint>
#include <string_view>

#include "checks/requirements.h"
#include "cmdline/run_settings.h"
#include "platform/result_codes.h"

namespace varnox::ui {

// What a failure message may quote, as the run left it.
struct FailureFacts {
  const cmdline::RunSettings& settings;
  // Everything after the program path, as the system delivered it.
  std::wstring_view rawCommandLine;
  const checks::DotNetRequirement& dotNet;
  const checks::DiskSpaceFigures& disk;
  std::int32_t payloadExitCode = 0;
};

class IFailureReporter {
 public:
  virtual ~IFailureReporter() = default;
  virtual void ReportFailure(const FailureFacts& facts, ResultCode code) = 0;
};

// Stands in until the message texts and their dialog exist: the exit code
// alone tells of the failure.
class NoFailureReport final : public IFailureReporter {
 public:
  void ReportFailure(const FailureFacts&, ResultCode) override {}
};

}  // namespace varnox::ui
