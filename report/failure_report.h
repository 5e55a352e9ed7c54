// The end of a failed run: one message that says why, shown in the
// installer's own dialog or, in an unattended run, only logged.
#pragma once

#include <cstdint>
#include <string_view>

#include "checks/requirements.h"
#include "cmdline/build_configuration.h"
#include "cmdline/run_settings.h"
#include "log/diagnostic_log.h"
#include "platform/result_codes.h"
#include "platform/user_interface.h"

namespace varnox::report {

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

// Logs the failure's message in the base language (the log is always
// English) and, unless the run is unattended, shows it in the message
// dialog with its download link, composed again in the run's language.
class FailureReporter final : public IFailureReporter {
 public:
  FailureReporter(const cmdline::BuildConfiguration& english, const cmdline::BuildConfiguration& texts,
                  log::DiagnosticLog& log, platform::IUserInterface& ui)
      : m_english(english), m_texts(texts), m_log(log), m_ui(ui) {}
  void ReportFailure(const FailureFacts& facts, ResultCode code) override;

 private:
  const cmdline::BuildConfiguration& m_english;
  const cmdline::BuildConfiguration& m_texts;
  log::DiagnosticLog& m_log;
  platform::IUserInterface& m_ui;
};

}  // namespace varnox::report
