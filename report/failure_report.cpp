#include "report/failure_report.h"

#include "report/failure_messages.h"

namespace varnox::report {

void FailureReporter::ReportFailure(const FailureFacts& facts, ResultCode code) {
  log_.LogText(ComposeFailureMessage(english_, facts, code).text);
  log_.LogText(L"\n");
  if (facts.settings.m_bSilent) return;
  const FailureMessage message = ComposeFailureMessage(texts_, facts, code);
  ui_.ShowError(message.text, message.link);
}

}  // namespace varnox::report
