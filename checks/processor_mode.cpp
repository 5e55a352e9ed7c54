/*
 * Weighs the mode named by the build against the kind of process and Windows it finds, then
 * refuses the launch or lets it go ahead, with WOW64 redirection switched off where needed. Switch
 * records in m_bRestore that it changed the redirection, and Restore, run by the destructor,
 * undoes it on that flag alone. The object must therefore live until the process has been created.
 */
#include "checks/processor_mode.h"

#include <string_view>

#include "res/program_types.h"
#include "toolkit/ascii.h"

namespace varnox::checks {

namespace {

// |type| from the string table against one of the ASCII names.
bool IsType(std::wstring_view type, std::string_view name) {
  // Equal lengths are checked first, so that one index is valid for both strings in the loop.
  if (type.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (toolkit::AsciiLower(type[i]) != static_cast<wchar_t>(toolkit::AsciiLower(name[i]))) return false;
  }
  return true;
}

}  // namespace

ProgramMode ReadProgramType(const cmdline::BuildConfiguration& config, log::DiagnosticLog& log) {
  const std::wstring type = config.ProgramType();
  log.LogPrintf(L"ProgramType '%s'\n", type);
  if (IsType(type, res::kProgramTypeX86)) {
    log.LogText(L"Swapping to x86\n");
    return ProgramMode::kX86;
  }
  if (IsType(type, res::kProgramTypeX64)) {
    log.LogText(L"Swapping to x64\n");
    return ProgramMode::kX64;
  }
  if (IsType(type, res::kProgramTypeX32Only)) {
    log.LogText(L"Swapping to 32Bit only\n");
    return ProgramMode::kX32Only;
  }
  // An empty or unknown type ends here too, and this mode is never refused by Switch.
  log.LogText(L"Staying on Any\n");
  return ProgramMode::kAny;
}

bool CProcessorMode::Switch() {
  const ProgramMode mode = ReadProgramType(m_config, m_log);
  bool goAhead = true;
  bool switchOff = false;
  if (m_wow64.IsNative64BitProcess()) {
    // A 64-bit process is on 64-bit Windows already, with nothing redirected.
    goAhead = mode != ProgramMode::kX32Only;
  } else {
    // A failed query counts as not running under WOW64: x64 is then refused, 32-bit only is let
    // through, and redirection stays on.
    const bool underWow64 = m_wow64.IsWow64().value_or(false);
    switch (mode) {
      case ProgramMode::kX86: break;
      // Under WOW64 both flags become true; on 32-bit Windows both become false, which refuses the
      // launch.
      case ProgramMode::kX64: goAhead = switchOff = underWow64; break;
      case ProgramMode::kX32Only: goAhead = !underWow64; break;
      case ProgramMode::kAny: switchOff = underWow64; break;
    }
  }
  if (!goAhead) {
    m_log.LogText(L"Incorrect processor mode with installation type\n");
    return false;
  }
  if (switchOff) {
    m_log.LogText(L"Enabling 64Bit spawned processes\n");
    m_wow64.DisableRedirection();
    m_bRestore = true;
  }
  return true;
}

void CProcessorMode::Restore() {
  if (!m_bRestore) return;
  m_log.LogText(L"Restoring 32Bit spawned processes\n");
  m_wow64.RevertRedirection();
  // Clearing the flag keeps a second call from reverting twice.
  m_bRestore = false;
}

}  // namespace varnox::checks
