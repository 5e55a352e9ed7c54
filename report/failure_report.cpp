/*
 * Logging comes before the test for a silent run, so the message reaches the log whether or not a
 * dialog follows.
 */
#include "report/failure_report.h"

#include "report/failure_messages.h"

namespace varnox::report {

void FailureReporter::ReportFailure(const FailureFacts& facts, ResultCode code) {
  const FailureMessage message = ComposeFailureMessage(config_, facts, code);
  log_.LogText(message.text);
  log_.LogText(L"\n");
  if (facts.settings.m_bSilent) return;
  ui_.ShowError(message.text, message.link);
}

}  // namespace varnox::report
