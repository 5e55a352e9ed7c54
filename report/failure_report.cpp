#include "report/failure_report.h"

#include "report/failure_messages.h"

namespace varnox::report {

void FailureReporter::ReportFailure(const FailureFacts& facts, ResultCode code) {
  m_log.LogText(ComposeFailureMessage(m_english, facts, code).text);
  m_log.LogText(L"\n");
  if (facts.settings.m_bSilent) return;
  const FailureMessage message = ComposeFailureMessage(m_texts, facts, code);
  m_ui.ShowError(message.text, message.link);
}

}  // namespace varnox::report
