#include "checks/processor_mode.h"

#include "cmdline/command_line_info.h"

namespace varnox::checks {

ProgramMode ReadProgramType(const cmdline::BuildConfiguration& config, app::DiagnosticLog& log) {
  const std::wstring type = config.ProgramType();
  log.LogPrintf(L"ProgramType '%s'\n", type);
  if (cmdline::EqualsIgnoreCase(type, L"x86")) {
    log.LogText(L"Swapping to x86\n");
    return ProgramMode::kX86;
  }
  if (cmdline::EqualsIgnoreCase(type, L"x64")) {
    log.LogText(L"Swapping to x64\n");
    return ProgramMode::kX64;
  }
  if (cmdline::EqualsIgnoreCase(type, L"x32Only")) {
    log.LogText(L"Swapping to 32Bit only\n");
    return ProgramMode::kX32Only;
  }
  log.LogText(L"Staying on Any\n");
  return ProgramMode::kAny;
}

bool CProcessorMode::Switch() {
  const ProgramMode mode = ReadProgramType(config_, log_);
  bool goAhead = true;
  bool switchOff = false;
  if (wow64_.IsNative64BitProcess()) {
    // A 64-bit process is on 64-bit Windows already, with nothing redirected.
    goAhead = mode != ProgramMode::kX32Only;
  } else {
    const bool underWow64 = wow64_.IsWow64().value_or(false);
    switch (mode) {
      case ProgramMode::kX86: break;
      case ProgramMode::kX64: goAhead = switchOff = underWow64; break;
      case ProgramMode::kX32Only: goAhead = !underWow64; break;
      case ProgramMode::kAny: switchOff = underWow64; break;
    }
  }
  if (!goAhead) {
    log_.LogText(L"Incorrect processor mode with installation type\n");
    return false;
  }
  if (switchOff) {
    log_.LogText(L"Enabling 64Bit spawned processes\n");
    wow64_.DisableRedirection();
    m_bRestore = true;
  }
  return true;
}

void CProcessorMode::Restore() {
  if (!m_bRestore) return;
  log_.LogText(L"Restoring 32Bit spawned processes\n");
  wow64_.RevertRedirection();
  m_bRestore = false;
}

}  // namespace varnox::checks
