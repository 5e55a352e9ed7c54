#include "checks/signature_gate.h"

#include "checks/signature_verification.h"
#include "res/string_table.h"

namespace varnox::checks {

ResultCode SignatureGate(const SignatureGateServices& services, const cmdline::RunSettings& settings) {
  log::DiagnosticLog& log = services.log;
  std::wstring description;
  const ResultCode result = VerifyFileSignature(services.trust, log, services.process.ModulePath(),
                                                {services.english, services.config}, description);
  if (result == kOk) return kOk;
  log.LogPrintf(L"Certificate error %0x\n", result);

  if (settings.m_bSilent) {
    if (result == kTrustChainingError) {
      log.LogText(L"Ignore chaining error....\n");
      return kOk;
    }
    if (settings.m_bRun) {
      log.LogText(L"Not signed correctly so failing now!\n");
      return kNoSignature;
    }
    log.LogText(L"Not running so extract anyway\n");
    return kOk;
  }

  log.LogPrintf(L"Not signed correctly %0x\n", result);
  const std::wstring question = services.config.Text(IDS_MSG_VERIFY_QUESTION, services.config.ProductName());
  if (!services.ui.AskYesNo(question, description)) return kNoSignature;
  // Closing the question's window may have posted a quit message meant for
  // it; the run itself must not see one.
  services.threading.DrainMessages();
  return kOk;
}

}  // namespace varnox::checks
