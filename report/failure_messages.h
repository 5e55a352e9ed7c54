// The text (and, where one helps, the download link) that tells the user why
// a run stopped: pure composition from the string table and the run's facts,
// so every code's message is tested without a window.
#pragma once

#include <string>

#include "checks/requirements.h"
#include "cmdline/build_configuration.h"
#include "platform/result_codes.h"
#include "report/failure_report.h"

namespace varnox::report {

struct FailureMessage {
  std::wstring text;
  std::wstring link;  // empty: no link line
};

// The payload's exit code that the .NET runtime gives when it cannot start
// the program.
inline constexpr std::int32_t kDotNetRuntimeFailed = MakeResult(0x80131700);

FailureMessage ComposeFailureMessage(const cmdline::BuildConfiguration& config, const FailureFacts& facts,
                                     ResultCode code);

// The download page of the required .NET Framework release; empty when the
// build has none for it.
std::wstring GetDotNetDownloadLink(const cmdline::BuildConfiguration& config,
                                   const checks::DotNetRequirement& requirement);

}  // namespace varnox::report
